#pragma once
// The sheet's row and column labels. A label is drawn by the style once per
// text, size and state and copied from then on: the labels are drawn again at
// every page step of the view, and the style's shading costs many times the copy.

#include <QHash>
#include <QHeaderView>
#include <QPixmap>

class SheetHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SheetHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

    struct LabelKey {
        QString text;
        QSize size;
        int state;
        int position;
        int selectedPosition;
        int alignment;
        qint64 palette;
        QString font;
        qreal pixelRatio;
        friend bool operator==(const LabelKey &a, const LabelKey &b);
    };

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    mutable QHash<LabelKey, QPixmap> m_labels;
};

size_t qHash(const SheetHeader::LabelKey &key, size_t seed = 0);
