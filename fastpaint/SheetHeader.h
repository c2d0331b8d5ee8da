#pragma once
// The sheet's row and column labels. A section, its shading and label, is
// drawn once per size, state and text and copied from then on: labels are
// drawn at every page step of the view, and laying out the label's text alone
// costs many times the copy. A new label is its shading's picture with the
// text put on from the font's glyph table, once that was seen to look as the
// style draws it; readings running down a fresh sheet meet a new label a record.
// Sections and shadings are kept in the PaintCache.

#include "fastpaint/PlainGlyphs.h"

#include <QFont>
#include <QHeaderView>
#include <QPixmap>
#include <memory>
#include <optional>

class QStyleOptionHeaderV2;

class SheetHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SheetHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

    // The sheet fixes a header's breadth, the labels' column or row, as soon as
    // it has the header. Measuring every label in bold, as the plain header does
    // for its hint, would find a breadth never taken, and cost a font of its own
    // at start-up.
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void changeEvent(QEvent *event) override;

private:
    // A section's shading without its label, and how a label goes on it.
    struct Shading {
        QPixmap picture;
        QRect labelRoom;
        QColor ink; // invalid when the style's label pen is no plain colour
        std::shared_ptr<const PlainGlyphs> glyphs; // in the painter's font
        std::optional<bool> plainLabelsLookDrawn; // known after the first label compared
    };

    QPixmap drawnSection(const QPainter &painter, const QStyleOptionHeaderV2 &atOrigin) const;
    Shading shading(const QPainter &painter, const QStyleOptionHeaderV2 &atOrigin) const;
    std::optional<QPointF> plainLabelPlace(const QPainter &painter, const Shading &shading,
                                           const QStyleOptionHeaderV2 &option,
                                           const std::optional<PlainGlyphs::Run> &run) const;
    QPixmap plainSection(const QPainter &painter, const Shading &shading, const PlainGlyphs::Run &run,
                         const QPointF &place) const;

    int m_styleChanges = 0; // a new style draws sections its own way
};
