#pragma once
// The sheet's scroll bars, copied from pictures of the style's drawing: they
// are drawn again whenever the sheet is shown or steps a page, and a bar's
// long gradients wake the painting threads. Away from the ends, a bar is its
// groove with the slider copied onto it, once that is seen to land as the
// style's own drawing; elsewhere it is a picture of each position. A bar
// under the pointer or held is drawn by the style itself, its hovered or
// pressed part included.

#include <QHash>
#include <QPixmap>
#include <QScrollBar>

class QStyleOptionSlider;

class SheetScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit SheetScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    struct BarKey {
        QSize size;
        int state;
        int direction;
        qint64 palette;
        int minimum, maximum, position, value, singleStep, pageStep;
        bool upsideDown;
        qreal pixelRatio;
        friend bool operator==(const BarKey &a, const BarKey &b);
    };
    // A bar's groove and slider, whatever the slider's position.
    struct Parts {
        QPixmap groove, slider;
        QRect sliderAt; // where the slider was drawn in its picture
        bool landExactly = false;
    };

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool paintFromParts(QPainter &painter, const QStyleOptionSlider &option, const BarKey &key);

    QHash<BarKey, QPixmap> m_bars;
    QHash<BarKey, Parts> m_parts; // keyed with no position
};

size_t qHash(const SheetScrollBar::BarKey &key, size_t seed = 0);
