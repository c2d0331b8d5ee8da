#include "sheet/SheetHeader.h"

#include "platform/StylePicture.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace {
// Every label of the sheet in a few states; palettes or fonts changed again
// and again would make more without end.
constexpr qsizetype MaxSections = 1024;
} // namespace

bool operator==(const SheetHeader::SectionKey &a, const SheetHeader::SectionKey &b)
{
    return a.size == b.size && a.state == b.state && a.position == b.position
        && a.selectedPosition == b.selectedPosition && a.palette == b.palette && a.pixelRatio == b.pixelRatio
        && a.label == b.label && a.alignment == b.alignment && a.direction == b.direction && a.font == b.font;
}

size_t qHash(const SheetHeader::SectionKey &key, size_t seed)
{
    // The font is left to the comparison: most keys differ in their label.
    return qHashMulti(seed, key.size.width(), key.size.height(), key.state, key.position, key.selectedPosition,
                      key.palette, key.pixelRatio, key.label);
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
    const SectionKey key{rect.size(),
                         int(option.state),
                         int(option.position),
                         int(option.selectedPosition),
                         option.palette.cacheKey(),
                         painter->device()->devicePixelRatio(),
                         option.text,
                         int(option.textAlignment),
                         painter->font(),
                         painter->layoutDirection()};
    auto found = m_sections.constFind(key);
    if (found == m_sections.constEnd()) {
        if (m_sections.size() >= MaxSections)
            m_sections.clear();
        QStyleOptionHeaderV2 atOrigin(option);
        atOrigin.rect.moveTo(0, 0);
        found = m_sections.insert(key, stylepicture::draw(*painter, rect.size(), [&](QPainter &drawing) {
            drawing.setBrushOrigin(0, 0);
            drawing.setFont(painter->font());
            drawing.setLayoutDirection(painter->layoutDirection());
            style()->drawControl(QStyle::CE_HeaderSection, &atOrigin, &drawing, this);
            // The label over it, as the style's whole header draws it.
            QStyleOptionHeaderV2 label(atOrigin);
            label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &atOrigin, this);
            if (label.rect.isValid())
                style()->drawControl(QStyle::CE_HeaderLabel, &label, &drawing, this);
        }));
    }
    painter->drawPixmap(rect.topLeft(), *found);
}

void SheetHeader::changeEvent(QEvent *event)
{
    // A new style draws sections its own way; the key does not tell styles apart.
    if (event->type() == QEvent::StyleChange)
        m_sections.clear();
    QHeaderView::changeEvent(event);
}
