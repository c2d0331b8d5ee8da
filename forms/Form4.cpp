/*
 * Builds the Line Feed dialog, which holds a cell-count box starting at "400", a direction pair
 * and OK. A wrapping checkbox sits in an extra row below them. The two accessors return the raw
 * count text and whether longitudinal is chosen, and the count is not parsed here.
 */
#include "forms/Form4.h"

#include "forms/DialogParts.h"
#include "forms/FormFont.h"
#include "platform/Twips.h"
#include "platform/WrappingControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace dialogparts;

namespace {
// The checkbox row; the height passed to FixedDialog is 2385 + 480 = 2865 twips.
constexpr int SaveFullSheetRowTwips = 480;
}

Form4::Form4(QWidget *parent) : FixedDialog(parent, TitleOnly, QStringLiteral("Line Feed"), 3225,
                                      2385 + SaveFullSheetRowTwips, true)
{
    setObjectName(QStringLiteral("Form4"));
    move(twips::toPixels(2460), twips::toPixels(3300));
    Label2 = formLabel(QStringLiteral("Number of cells for line or column feed"), this, 240, 240, 1695, 375,
                   Qt::AlignCenter);
    Text1 = new QLineEdit(QStringLiteral("400"), this);
    twips::place(Text1, 2160, 240, 735, 375);
    Label1 = formLabel(QStringLiteral("Direction of cell movement"), this, 360, 840, 2175, 255);
    Option1 = option(QStringLiteral("longitudinal direction"), this, 360, 1080, 1335, 495);
    Option2 = option(QStringLiteral("Lateral direction"), this, 1800, 1080, 1215, 495);
    Command1 = button(QStringLiteral("OK"), this, 1080, 1800, 1092, 372);
    // Beside the layout's controls, under them: the dialog grows by its height.
    chkSaveFullSheet =
        new WrappingCheckBox(QStringLiteral("When the sheet is full: save it and go on in an empty sheet"), this);
    // Top 2340 falls inside the added row, below OK.
    twips::place(chkSaveFullSheet, 120, 2340, 2985, 420);
    WrappingRadioButton::pair(Option1, Option2);
    Option1->setChecked(true);
    // Tabbing starts from OK, then runs through the count, the two directions and the checkbox.
    setTabOrder(Command1, Text1);
    setTabOrder(Text1, Option1);
    setTabOrder(Option1, Option2);
    setTabOrder(Option2, chkSaveFullSheet);
    // OK is the default button and takes focus first, so Enter accepts at once.
    Command1->setDefault(true);
    Command1->setFocus();
}

QString Form4::blockCountText() const
{
    return Text1->text();
}

bool Form4::longitudinalChosen() const
{
    return Option1->isChecked();
}
