/*
 * Builds the decimal point window, a resizable top-level dialog with minimize, maximize and close
 * buttons. It holds two paired options, with period checked at the start, and an OK button. Escape
 * is swallowed, and two accessors report which option is checked.
 */
#include "forms/Form3.h"

#include "forms/DialogParts.h"
#include "forms/FormFont.h"
#include "platform/Twips.h"
#include "platform/WrappingControls.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

using namespace dialogparts;

Form3::Form3(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setupWindow(this, QStringLiteral("decimal point"), 2235, 1410, true);
    Option1 = option(QStringLiteral("period"), this, 480, 240, 1215, 195);
    Option2 = option(QStringLiteral("comma"), this, 480, 480, 1455, 195);
    Command1 = button(QStringLiteral("OK"), this, 600, 840, 975, 375);
    WrappingRadioButton::pair(Option1, Option2);
    // Period is the starting choice, so one of the pair is always checked.
    Option1->setChecked(true);
    setTabOrder(Option1, Option2);
    setTabOrder(Option2, Command1);
}

// The dialog has no cancel: Escape does nothing, while the close box still hides it.
void Form3::keyPressEvent(QKeyEvent *event)
{
    // Escape matches Cancel and is dropped here, so QDialog never rejects on it.
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

bool Form3::periodChosen() const
{
    return Option1->isChecked();
}

bool Form3::commaChosen() const
{
    return Option2->isChecked();
}
