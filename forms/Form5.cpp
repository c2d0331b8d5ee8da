/*
 * Builds the About box: a fixed-size dialog holding a centred caption and a default OK button,
 * with no handlers connected here.
 */
#include "forms/Form5.h"

#include "forms/DialogParts.h"
#include "forms/FormFont.h"
#include "platform/Twips.h"
#include "platform/WrappingControls.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace dialogparts;

Form5::Form5(QWidget *parent)
    : FixedDialog(parent, TitleOnly, QStringLiteral("About TALM"), 2070, 1350, false)
{
    setObjectName(QStringLiteral("Form5"));
    Label1 = formLabel(QStringLiteral("TALM  Ver.3.0"), this, 240, 240, 1455, 255, Qt::AlignCenter);
    Command1 = button(QStringLiteral("OK"), this, 480, 720, 975, 375);
    Command1->setDefault(true);
}
