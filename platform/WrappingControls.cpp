/*
 * Paints push buttons, radio buttons and check boxes by hand so their captions word-wrap. The
 * style draws the bevel or indicator, then the caption is drawn with word wrap into the space
 * left, then the focus frame. The radio button and check box share paintIndicatorAndCaption and
 * differ only in the indicator and metrics they pass. pair links two radio buttons so that
 * choosing one clears the other, and nextCheckState keeps a click from clearing a checked one.
 */
#include "platform/WrappingControls.h"

#include <QStyleOptionButton>
#include <QStylePainter>

WrappingButton::WrappingButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the bevel is drawn here, because drawing the whole control would also paint the caption
    // on a single line.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect textRect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // TextShowMnemonic underlines the letter after an ampersand instead of printing the ampersand
    // itself.
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

WrappingRadioButton::WrappingRadioButton(const QString &text, QWidget *parent) : QRadioButton(text, parent)
{
    setAutoExclusive(false);
}

void WrappingRadioButton::pair(QRadioButton *first, QRadioButton *second)
{
    // Each lambda uses the other button as its context object, so the connection goes away when
    // that button is destroyed. Unchecking emits toggled(false), which does nothing, so the two
    // buttons never bounce each other.
    QObject::connect(first, &QRadioButton::toggled, second, [second](bool on) {
        if (on)
            second->setChecked(false);
    });
    QObject::connect(second, &QRadioButton::toggled, first, [first](bool on) {
        if (on)
            first->setChecked(false);
    });
}

void WrappingRadioButton::nextCheckState()
{
    // A click on a button that is already checked leaves it checked; only pair or the program
    // clears it.
    if (!isChecked())
        setChecked(true);
}

namespace {
// The indicator at the left, centred; the caption beside it, wrapped.
void paintIndicatorAndCaption(QAbstractButton *button, QStyleOptionButton option, QStyle::PrimitiveElement indicator,
                              QStyle::PixelMetric widthMetric, QStyle::PixelMetric heightMetric,
                              QStyle::PixelMetric spacingMetric)
{
    QStylePainter painter(button);
    QStyle *style = button->style();
    const int indicatorWidth = style->pixelMetric(widthMetric, &option, button);
    const int indicatorHeight = style->pixelMetric(heightMetric, &option, button);
    const int spacing = style->pixelMetric(spacingMetric, &option, button);

    QStyleOptionButton box(option);
    // The indicator is centred vertically: on a 40-pixel-high button with a 14-pixel indicator, it
    // is drawn at y 13.
    box.rect = QRect(0, (button->height() - indicatorHeight) / 2, indicatorWidth, indicatorHeight);
    painter.drawPrimitive(indicator, box);

    const QRect textRect = button->rect().adjusted(indicatorWidth + spacing, 0, 0, 0);
    // WindowText rather than ButtonText, because this caption lies on the window background, not
    // on a button face.
    painter.setPen(button->palette().color(button->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                           QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                     button->text());
    if (button->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(button);
        // The focus frame hugs the wrapped text rather than the whole widget.
        focus.rect = painter.boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                                          button->text());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
} // namespace

void WrappingRadioButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    paintIndicatorAndCaption(this, option, QStyle::PE_IndicatorRadioButton, QStyle::PM_ExclusiveIndicatorWidth,
                             QStyle::PM_ExclusiveIndicatorHeight, QStyle::PM_RadioButtonLabelSpacing);
}

bool WrappingRadioButton::hitButton(const QPoint &pos) const
{
    // Any point in the widget counts, so a click on a wrapped second line of the caption still
    // toggles the button.
    return rect().contains(pos);
}

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    paintIndicatorAndCaption(this, option, QStyle::PE_IndicatorCheckBox, QStyle::PM_IndicatorWidth,
                             QStyle::PM_IndicatorHeight, QStyle::PM_CheckBoxLabelSpacing);
}

bool WrappingCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}
