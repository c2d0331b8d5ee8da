/*
 * Checks the Com Port choices that the option dialog builds from a list of found devices. The
 * numbers 1 to 15 always come first, and any device that is not one of those numbers is listed
 * after them by name. Each number with no device behind it is flagged, greyed and given a tip, yet
 * can still be chosen. Each test starts a TestProgram, passes the output of portChoices to
 * setPortChoices, and reads the combo box back.
 */
#include "support/TestProgram.h"

#include "forms/OptionDialog.h"
#include "platform/core/PortName.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// The Com Port list: every number, with those that have no port behind them marked.
class TestPortList : public QObject {
    Q_OBJECT
private slots:
    void numbersWithNoDevice_data();
    void numbersWithNoDevice();
    void longNamesShowWhole();
};

using Devices = QList<SerialDeviceInfo>;
// Registering the list type lets a data column of QTest carry a list of devices.
Q_DECLARE_METATYPE(Devices)

namespace {
// A by-id path far wider than the combo box; both tests use it so that the width checks have
// something to overflow.
const QString ById = QStringLiteral("/dev/serial/by-id/usb-Maker_Meter_3000_0123456789ABCDEF-if00-port0");
}

void TestPortList::numbersWithNoDevice_data()
{
    QTest::addColumn<Devices>("devices");
    QTest::addColumn<QList<int>>("withDevice"); // the numbers a device is behind
    QTest::addColumn<QStringList>("after");     // the entries after the numbers
    // Each row gives the devices found, the numbers that must stay unmarked, and the entries
    // expected after the fifteen numbers. ttyS0 and ttyS3 land on numbers 1 and 4, while ttyS15
    // falls past 15 and is listed by name. A USB adapter adds its device path followed by its
    // by-id link.
    QTest::newRow("none") << Devices{} << QList<int>{} << QStringList{};
    QTest::newRow("built-in ports") << Devices{{"/dev/ttyS0", "", "", "", false, {}}, {"/dev/ttyS3", "", "", "", false, {}}}
                                    << QList<int>{1, 4} << QStringList{};
    QTest::newRow("a USB adapter only") << Devices{{"/dev/ttyUSB0", "Adapter", "", "", true, {ById}}} << QList<int>{}
                                        << QStringList{"/dev/ttyUSB0", ById};
    QTest::newRow("a port past the numbers") << Devices{{"/dev/ttyS15", "", "", "", false, {}}} << QList<int>{}
                                             << QStringList{"/dev/ttyS15"};
}

void TestPortList::numbersWithNoDevice()
{
    QFETCH(Devices, devices);
    QFETCH(QList<int>, withDevice);
    QFETCH(QStringList, after);
    TestProgram t;
    t.start();
    Form2 &dialog = t.form2();
    dialog.setPortChoices(portChoices(devices));
    QComboBox &box = *dialog.cmbCom;
    // The fifteen numbers are always present, whatever the devices; only the extra entries vary.
    QCOMPARE(box.count(), 15 + after.size());
    // The grey is the disabled text colour of the palette, compared for equality below.
    const QColor grey = box.palette().color(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < box.count(); ++i) {
        const bool number = i < 15;
        QCOMPARE(box.itemText(i), number ? QString::number(i + 1) : after[i - 15]);
        // Only numbered entries can be marked; an entry listed by name never is.
        const bool noDevice = number && !withDevice.contains(i + 1);
        QCOMPARE(box.itemData(i, Form2::NoDeviceRole).toBool(), noDevice);
        QCOMPARE(box.itemData(i, Qt::ForegroundRole).value<QColor>() == grey, noDevice);
        if (noDevice)
            QCOMPARE(box.itemData(i, Qt::ToolTipRole).toString(), QStringLiteral("No device at this number."));
    }
    // A number with no device can still be chosen, as before.
    box.setCurrentIndex(1);
    // Index 1 holds the number 2, which has no device in any row.
    QCOMPARE(box.currentText(), QStringLiteral("2"));
}

void TestPortList::longNamesShowWhole()
{
    TestProgram t;
    t.start();
    Form2 &dialog = t.form2();
    dialog.setPortChoices(portChoices({{"/dev/ttyACM0", "Meter 3000", "Maker", "", true, {ById}}}));
    QComboBox &box = *dialog.cmbCom;
    box.setCurrentText(ById);
    // The box is narrower than the name: the list opens wide enough for it, and the box's tip names it whole.
    QVERIFY(box.fontMetrics().horizontalAdvance(ById) > box.lineEdit()->width());
    // The minimum width of the popup view, not the width of the box, is what grows to fit the
    // name.
    QVERIFY(box.view()->minimumWidth() > box.fontMetrics().horizontalAdvance(ById));
    QCOMPARE(box.toolTip(), ById);
    QCOMPARE(box.currentText(), ById);
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
