#pragma once
// The sheet's row and column labels. The style's shaded section under a label
// is drawn once per size and state and copied from then on: labels are drawn
// at every page step of the view, and the shading costs many times the copy.

#include <QHash>
#include <QHeaderView>
#include <QPixmap>

class SheetHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SheetHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

    struct SectionKey {
        QSize size;
        int state;
        int position;
        int selectedPosition;
        qint64 palette;
        qreal pixelRatio;
        friend bool operator==(const SectionKey &a, const SectionKey &b);
    };

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    mutable QHash<SectionKey, QPixmap> m_sections;
};

size_t qHash(const SheetHeader::SectionKey &key, size_t seed = 0);
