#include "fastpaint/PlainTextField.h"

#include "fastpaint/CachedLookStyle.h"
#include "fastpaint/PlainPainting.h"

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
    QPainter painter(this);
    if (m_backdrop)
        painter.fillRect(rect(), *m_backdrop);
    // Scaled, the text engine places glyphs at the device's size, not the table's.
    if (painter.deviceTransform().type() <= QTransform::TxTranslate && paintPlainly(painter))
        return;
    painter.end();
    QLineEdit::paintEvent(event);
}

void PlainTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_glyphs.reset();
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        takeBackdrop();
}

bool PlainTextField::event(QEvent *event)
{
    const bool done = QLineEdit::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)
        takeBackdrop();
    return done;
}

std::optional<QColor> PlainTextField::flatBackdrop() const
{
    const QWidget *parent = parentWidget();
    if (fastpaint::plainPainting() || !parent || isWindow() || !parent->autoFillBackground() || parent->testAttribute(Qt::WA_StyleSheet)
        || parent->testAttribute(Qt::WA_TranslucentBackground))
        return std::nullopt;
    const QBrush &fill = parent->palette().brush(parent->backgroundRole());
    if (fill.style() != Qt::SolidPattern || !fill.color().isValid() || fill.color().alpha() != 255)
        return std::nullopt;
    for (const QObject *child : parent->children()) {
        const auto *sibling = qobject_cast<const QWidget *>(child);
        if (sibling && sibling != this && !sibling->isWindow() && sibling->isVisible()
            && sibling->geometry().intersects(geometry()))
            return std::nullopt;
    }
    return fill.color();
}

// Checked when the field shows, moves or resizes, or the parent's look may
// have changed; a sibling moved over the field later is not noticed.
void PlainTextField::takeBackdrop()
{
    m_backdrop = flatBackdrop();
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.has_value());
}

// Places the text as the plain field does when it fits: its line centred in
// the contents, the text aligned in the line, the baseline at the font's ascent.
bool PlainTextField::paintPlainly(QPainter &painter)
{
    // Whatever the plain field draws besides its text, or a text it may have scrolled, is left to it.
    if (fastpaint::plainPainting() || hasFocus() || hasSelectedText() || echoMode() != QLineEdit::Normal || !inputMask().isEmpty()
        || layoutDirection() != Qt::LeftToRight || !actions().isEmpty() || !qobject_cast<CachedLookStyle *>(style()))
        return false;
    if (!m_glyphs)
        m_glyphs = PlainGlyphs::forFont(font());
    const QString shown = text();
    const std::optional<PlainGlyphs::Run> run = m_glyphs->layout(shown);
    if (!run)
        return false;
    const QFontMetrics metrics = fontMetrics();
    // The line is the font's height unless the text's ink is taller, which is left to the plain field.
    if (run->inkHeight() + 1 >= metrics.height())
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
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setClipRect(contents);
    painter.setPen(palette().text().color());
    m_glyphs->draw(painter, QPointF(contents.x() + HorizontalMargin - scroll, lineTop), *run);
    return true;
}
