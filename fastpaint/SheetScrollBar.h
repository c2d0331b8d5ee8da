#pragma once
// The sheet's scroll bars, copied from pictures of the style's drawing: they
// are drawn again whenever the sheet is shown or steps a page, and a bar's
// long gradients wake the painting threads. Away from the ends, a bar is its
// groove with the slider copied onto it, once that is seen to land as the
// style's own drawing; elsewhere it is a picture of each position. A bar
// under the pointer or held is drawn by the style itself, its hovered or
// pressed part included. Pictures and parts are kept in the PaintCache.

#include "fastpaint/PaintCache.h"

#include <QPixmap>
#include <QScrollBar>

class QStyleOptionSlider;

class SheetScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit SheetScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // A bar's groove and slider, whatever the slider's position.
    struct Parts {
        QPixmap groove, slider;
        QRect sliderAt; // where the slider was drawn in its picture
        bool landExactly = false;
    };

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What a bar's look depends on but its slider's position.
    PaintCache::Key partsKey(const char *kind, const QStyleOptionSlider &option, const QPainter &painter) const;
    bool paintFromParts(QPainter &painter, const QStyleOptionSlider &option);
};
