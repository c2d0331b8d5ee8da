#pragma once
// The choice to go on in an empty sheet when the sheet is full: the full sheet
// is saved in the sheet's own format beside the run's readings log, as a page
// named after the run and numbered, then emptied, and readings go on from the
// anchor. Off by default: then a full sheet warns and readings run on in its
// hidden guard cell.

#include <QObject>
#include <QString>
#include <functional>

class Acquisition;

namespace sheet {
class SheetCells;
}

class FullSheetPages : public QObject {
    Q_OBJECT
public:
    // logPath: the run's log file, empty while there is none yet; logFolder: where it is made.
    FullSheetPages(sheet::SheetCells &cells, Acquisition &acquisition, std::function<QString()> logPath,
                   QString logFolder, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    // When enabled and the cursor stands in the guard: saves the page, empties
    // the sheet, puts the cursor on the anchor, and gives true. False leaves
    // the sheet as it was (and the operator is to be warned).
    bool turnPage();

signals:
    void pageSaved(const QString &path);

private:
    QString pagePath(int page);

    sheet::SheetCells &m_cells;
    Acquisition &m_acquisition;
    std::function<QString()> m_logPath;
    QString m_logFolder;
    QString m_fallbackName; // the run's name while its log has none yet
    QString m_pageStem;     // folder and run name, fixed at the first page
    bool m_enabled = false;
    int m_pages = 0;
};
