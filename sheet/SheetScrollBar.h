#pragma once
// The sheet's scroll bars, copied from a picture of the style's drawing of
// each size, range, position and state: they are drawn again whenever the
// sheet is shown, and a bar's long gradients wake the painting threads. A bar
// under the pointer or held is drawn by the style itself, its hovered or
// pressed part included.

#include <QHash>
#include <QPixmap>
#include <QScrollBar>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHash<BarKey, QPixmap> m_bars;
};

size_t qHash(const SheetScrollBar::BarKey &key, size_t seed = 0);
