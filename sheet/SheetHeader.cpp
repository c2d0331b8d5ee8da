#include "sheet/SheetHeader.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace {
// Four hundred row labels and a hundred column labels in a few states.
constexpr qsizetype MaxLabels = 2048;
} // namespace

bool operator==(const SheetHeader::LabelKey &a, const SheetHeader::LabelKey &b)
{
    return a.text == b.text && a.size == b.size && a.state == b.state && a.position == b.position
        && a.selectedPosition == b.selectedPosition && a.alignment == b.alignment && a.palette == b.palette
        && a.font == b.font && a.pixelRatio == b.pixelRatio;
}

size_t qHash(const SheetHeader::LabelKey &key, size_t seed)
{
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.state, key.position,
                      key.selectedPosition, key.alignment, key.palette, key.font, key.pixelRatio);
}

SheetHeader::SheetHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent) {}

void SheetHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // A copy stands for the drawing only where it lands unchanged, pixel for pixel.
    if (painter->transform().type() > QTransform::TxTranslate || painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    const qreal pixelRatio = painter->device()->devicePixelRatio();
    const LabelKey key{option.text,
                       rect.size(),
                       int(option.state),
                       int(option.position),
                       int(option.selectedPosition),
                       int(option.textAlignment),
                       option.palette.cacheKey(),
                       font().key(),
                       pixelRatio};
    auto found = m_labels.constFind(key);
    if (found == m_labels.constEnd()) {
        if (m_labels.size() >= MaxLabels)
            m_labels.clear();
        QPixmap label(rect.size() * pixelRatio);
        label.setDevicePixelRatio(pixelRatio);
        label.fill(Qt::transparent);
        QPainter drawing(&label);
        drawing.setRenderHints(painter->renderHints());
        drawing.setFont(painter->font());
        drawing.setPen(painter->pen());
        QHeaderView::paintSection(&drawing, QRect(QPoint(0, 0), rect.size()), logicalIndex);
        drawing.end();
        found = m_labels.insert(key, label);
    }
    painter->drawPixmap(rect.topLeft(), *found);
}
