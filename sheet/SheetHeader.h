#pragma once
// The sheet's row and column labels. A section, its shading and label, is
// drawn once per size, state and text and copied from then on: labels are
// drawn at every page step of the view, and laying out the label's text alone
// costs many times the copy.

#include <QFont>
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
        QString label;
        int alignment;
        QFont font; // the painter's: a highlighted label is drawn bold
        Qt::LayoutDirection direction;
        friend bool operator==(const SectionKey &a, const SectionKey &b);
    };

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void changeEvent(QEvent *event) override;

private:
    mutable QHash<SectionKey, QPixmap> m_sections;
};

size_t qHash(const SheetHeader::SectionKey &key, size_t seed = 0);
