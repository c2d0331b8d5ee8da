#include "platform/PlainTextField.h"

#include "platform/CachedPanelStyle.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace {
// The plain field's own margins around its text line.
constexpr int HorizontalMargin = 2;
} // namespace

PlainTextField::PlainTextField(QWidget *parent) : QLineEdit(parent) {}

void PlainTextField::paintEvent(QPaintEvent *event)
{
    if (!paintPlainly())
        QLineEdit::paintEvent(event);
}

void PlainTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_glyphs.reset();
    QLineEdit::changeEvent(event);
}

// Places the text as the plain field does when it fits: its line centred in
// the contents, the text aligned in the line, the baseline at the font's ascent.
bool PlainTextField::paintPlainly()
{
    // Whatever the plain field draws besides its text, or a text it may have scrolled, is left to it.
    if (hasFocus() || hasSelectedText() || echoMode() != QLineEdit::Normal || !inputMask().isEmpty()
        || layoutDirection() != Qt::LeftToRight || !actions().isEmpty() || !qobject_cast<CachedPanelStyle *>(style()))
        return false;
    if (!m_glyphs)
        m_glyphs.emplace(font());
    const QString shown = text();
    const std::optional<PlainGlyphs::Run> run = m_glyphs->layout(shown);
    if (!run)
        return false;
    const QFontMetrics metrics = fontMetrics();
    // The line is the font's height unless the text's ink is taller, which is left to the plain field.
    if (run->inkHeight + 1 >= metrics.height())
        return false;

    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    if (vertical != Qt::AlignVCenter && vertical != 0)
        return false;
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const int lineTop = contents.y() + (contents.height() - metrics.height() + 1) / 2;
    const int lineWidth = contents.width() - 2 * HorizontalMargin;
    const int widthUsed = qRound(run->size.width()) + 1;
    if (widthUsed > lineWidth)
        return false;
    int scroll = 0;
    switch (alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignRight:
        scroll = widthUsed - lineWidth + 1;
        break;
    case Qt::AlignHCenter:
        scroll = (widthUsed - lineWidth) / 2;
        break;
    default:
        break;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setClipRect(contents);
    painter.setPen(palette().text().color());
    m_glyphs->draw(painter, QPointF(contents.x() + HorizontalMargin - scroll, lineTop), *run);
    return true;
}
