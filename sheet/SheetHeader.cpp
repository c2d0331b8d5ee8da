#include "sheet/SheetHeader.h"

#include "platform/StylePicture.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace {
// A few sizes and states; palettes changed again and again would make more without end.
constexpr qsizetype MaxSections = 64;
} // namespace

bool operator==(const SheetHeader::SectionKey &a, const SheetHeader::SectionKey &b)
{
    return a.size == b.size && a.state == b.state && a.position == b.position
        && a.selectedPosition == b.selectedPosition && a.palette == b.palette && a.pixelRatio == b.pixelRatio;
}

size_t qHash(const SheetHeader::SectionKey &key, size_t seed)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.state, key.position, key.selectedPosition,
                      key.palette, key.pixelRatio);
}

SheetHeader::SheetHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent) {}

void SheetHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    if (!stylepicture::copiesExactly(*painter)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // The shaded section is the same for every label of a size and state; a
    // page step brings labels never drawn before, so only it is kept.
    const SectionKey key{rect.size(),
                         int(option.state),
                         int(option.position),
                         int(option.selectedPosition),
                         option.palette.cacheKey(),
                         painter->device()->devicePixelRatio()};
    auto found = m_sections.constFind(key);
    if (found == m_sections.constEnd()) {
        if (m_sections.size() >= MaxSections)
            m_sections.clear();
        QStyleOptionHeaderV2 atOrigin(option);
        atOrigin.rect.moveTo(0, 0);
        found = m_sections.insert(key, stylepicture::draw(*painter, rect.size(), [&](QPainter &drawing) {
            drawing.setBrushOrigin(0, 0);
            style()->drawControl(QStyle::CE_HeaderSection, &atOrigin, &drawing, this);
        }));
    }
    painter->drawPixmap(rect.topLeft(), *found);
    // The label over it, as the style's whole header draws it.
    QStyleOptionHeaderV2 label(option);
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    if (label.rect.isValid())
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
}
