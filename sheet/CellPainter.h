#pragma once
// Draws the sheet's data cells, their grid lines and the dark grey past them,
// for a repaint of the sheet's viewport: a reading repaints two cells, and a
// page step every cell on screen, many times a second, so the cells are drawn
// here in one pass rather than cell by cell through a delegate.

#include "sheet/core/SheetCells.h"

#include <QColor>
#include <QElapsedTimer>
#include <memory>

class CellTexts;
class QHeaderView;
class QPainter;
class QPaintEvent;
class QRect;
class QWidget;

class CellPainter {
public:
    CellPainter();
    ~CellPainter();
    CellPainter(const CellPainter &) = delete;
    CellPainter &operator=(const CellPainter &) = delete;

    static QColor gridLineColour() { return QColor(0xC0, 0xC0, 0xC0); }

    // Paints what the event asks of the sheet's viewport, placed by the
    // sheet's headers, in the sheet's palette and font.
    void paint(QPainter &painter, const QPaintEvent &event, const QRect &viewport, const QWidget &sheet,
               const QHeaderView &rows, const QHeaderView &cols, const sheet::SheetCells &cells);

    // The font's tables and line height are looked up again; pictures and
    // layouts made in the palette or font before are no longer found, and age
    // out of the PaintCache.
    void forget();

private:
    // Whether a repaint of many cells looks its cells' pictures up, from how the
    // last ones went.
    class PageLookups {
    public:
        bool lookUp();
        void painted(bool lookedUp, int found, int newLooks);

    private:
        QElapsedTimer m_since; // the last repaint of many cells
        bool m_paid = true;    // its lookups found as many pictures as they met new looks
        int m_pagesNotLooked = 0;
    } m_pageLookups;
    std::unique_ptr<CellTexts> m_texts;
};
