/*
 * Defines FixedDialog and builds the option dialogs and About box with local helpers that place
 * controls in twips. setupWindow gives each window its title, form font and size, and the helpers
 * make wrapping labels, buttons, radio buttons and editable combo boxes. The Com Port list comes
 * from portChoices(), which combines the numbers 1 to 15 with this machine's serial devices.
 * FixedDialog's empty reject() stops Escape and the close box from hiding a dialog.
 */
#include "forms/OptionDialog.h"

#include "forms/FormFont.h"
#include "platform/Twips.h"
#include "platform/WrappingControls.h"

#include <QButtonGroup>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPortInfo>

namespace {
// CustomizeWindowHint with only a title hint: a title bar without system buttons.
constexpr Qt::WindowFlags TitleOnly = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// A sizable window starts at this size; any other window is fixed to it.
void setupWindow(QDialog *dialog, const QString &caption, int width, int height, bool sizable)
{
    dialog->setWindowTitle(caption);
    dialog->setFont(formFont());
    const QSize size(twips::toPixels(width), twips::toPixels(height));
    if (sizable)
        dialog->resize(size);
    else
        dialog->setFixedSize(size);
}

QLabel *label(const QString &caption, QWidget *parent, int left, int top, int width, int height,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    auto *result = new QLabel(caption, parent);
    result->setWordWrap(true);
    result->setAlignment(alignment);
    twips::place(result, left, top, width, height);
    return result;
}

QPushButton *button(const QString &caption, QWidget *parent, int left, int top, int width, int height)
{
    // A WrappingButton, so a long caption can wrap within its place.
    auto *result = new WrappingButton(caption, parent);
    twips::place(result, left, top, width, height);
    return result;
}

QRadioButton *option(const QString &caption, QWidget *parent, int left, int top, int width, int height)
{
    auto *result = new WrappingRadioButton(caption, parent);
    twips::place(result, left, top, width, height);
    return result;
}

// Editable but NoInsert: typed text is kept in the box and never added to the list.
QComboBox *comboBox(const QStringList &items, QWidget *parent, int left, int top, int width, int height)
{
    auto *result = new QComboBox(parent);
    result->setEditable(true);
    result->setInsertPolicy(QComboBox::NoInsert);
    result->addItems(items);
    twips::place(result, left, top, width, height);
    return result;
}

// Port numbers 1 to 15, then the serial devices of this machine that those numbers do not name.
QStringList portChoices()
{
    // The numbers always come first, in order.
    QStringList choices;
    for (int number = 1; number <= 15; ++number)
        choices << QString::number(number);
    QStringList devices;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        devices << port.systemLocation();
    // The stable by-id names of connected devices, sorted by name; when the directory does not
    // exist, nothing is added.
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QString &name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        devices << byId.filePath(name);
    for (const QString &device : devices) {
        bool numbered = false;
        // A /dev/ttyS name with an index from 0 to 14 is left out, since it counts as named by one
        // of the 15 numbers. /dev/ttyS3 gives 3 and is dropped; /dev/ttyS20 gives 20 and is kept;
        // other names get -1 and are kept.
        const int index = device.startsWith(QLatin1String("/dev/ttyS")) ? device.mid(9).toInt(&numbered) : -1;
        // The contains check keeps a device listed by both sources from appearing twice.
        if (!(numbered && index >= 0 && index < 15) && !choices.contains(device))
            choices << device;
    }
    return choices;
}
} // namespace

FixedDialog::FixedDialog(QWidget *parent, Qt::WindowFlags flags, const QString &caption, int clientWidthTwips,
                         int clientHeightTwips, bool sizable)
    : QDialog(parent, flags)
{
    setupWindow(this, caption, clientWidthTwips, clientHeightTwips, sizable);
}

// Empty: Escape and the close box leave the dialog shown. Subclasses may override it.
void FixedDialog::reject() {}

Form2::Form2(QWidget *parent)
    : FixedDialog(parent, TitleOnly | Qt::MSWindowsFixedSizeDialogHint, QStringLiteral("Communication"), 3165,
                  1995, false)
{
    setObjectName(QStringLiteral("Form2"));
    move(twips::toPixels(3135), twips::toPixels(2025));
    Label1 = label(QStringLiteral("Communication Conditions"), this, 120, 240, 1215, 375);
    cmbBorate = comboBox({QStringLiteral("9600,n,8,2"), QStringLiteral("19200,n,8,2")}, this, 1440, 240, 1572, 300);
    Label2 = label(QStringLiteral("Com Port"), this, 120, 840, 975, 255);
    // The list is filled once, when the dialog is built.
    cmbCom = comboBox(portChoices(), this, 1440, 840, 1572, 300);
    // The box is narrow; its list opens wide enough for /dev/serial/by-id/ names.
    cmbCom->view()->setMinimumWidth(cmbCom->view()->sizeHintForColumn(0) + 24);
    btnSet = button(QStringLiteral("OK"), this, 1080, 1440, 972, 372);
    btnSet->setDefault(true);
    setTabOrder(cmbBorate, btnSet);
    // Tabbing runs from the conditions box to OK, then to the port box.
    setTabOrder(btnSet, cmbCom);
}

Form3::Form3(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setupWindow(this, QStringLiteral("decimal point"), 2235, 1410, true);
    Option1 = option(QStringLiteral("period"), this, 480, 240, 1215, 195);
    Option2 = option(QStringLiteral("comma"), this, 480, 480, 1455, 195);
    Command1 = button(QStringLiteral("OK"), this, 600, 840, 975, 375);
    // Pairs the two options, so checking one unchecks the other.
    WrappingRadioButton::pair(Option1, Option2);
    Option1->setChecked(true);
    setTabOrder(Option1, Option2);
    setTabOrder(Option2, Command1);
}

// The dialog has no cancel: Escape does nothing, while the close box still hides it.
void Form3::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

Form4::Form4(QWidget *parent) : FixedDialog(parent, TitleOnly, QStringLiteral("Line Feed"), 3225, 2385, true)
{
    setObjectName(QStringLiteral("Form4"));
    move(twips::toPixels(2460), twips::toPixels(3300));
    Label2 = label(QStringLiteral("Number of cells for line or column feed"), this, 240, 240, 1695, 375,
                   Qt::AlignCenter);
    Text1 = new QLineEdit(QStringLiteral("400"), this);
    twips::place(Text1, 2160, 240, 735, 375);
    Label1 = label(QStringLiteral("Direction of cell movement"), this, 360, 840, 2175, 255);
    Option1 = option(QStringLiteral("longitudinal direction"), this, 360, 1080, 1335, 495);
    Option2 = option(QStringLiteral("Lateral direction"), this, 1800, 1080, 1215, 495);
    Command1 = button(QStringLiteral("OK"), this, 1080, 1800, 1092, 372);
    WrappingRadioButton::pair(Option1, Option2);
    Option1->setChecked(true);
    // Tabbing starts at OK, then runs to the count box and the two directions.
    setTabOrder(Command1, Text1);
    setTabOrder(Text1, Option1);
    setTabOrder(Option1, Option2);
    // OK is the default button and takes focus first.
    Command1->setDefault(true);
    Command1->setFocus();
}

Form5::Form5(QWidget *parent)
    : FixedDialog(parent, TitleOnly, QStringLiteral("About TALM"), 2070, 1350, false)
{
    setObjectName(QStringLiteral("Form5"));
    Label1 = label(QStringLiteral("TALM  Ver.3.0"), this, 240, 240, 1455, 255, Qt::AlignCenter);
    Command1 = button(QStringLiteral("OK"), this, 480, 720, 975, 375);
    // OK is the default button, so Enter triggers it.
    Command1->setDefault(true);
}
