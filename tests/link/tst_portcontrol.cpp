#include "LinkFixture.h"

#include <QLineEdit>
#include <QSerialPort>

namespace {
void compareCommunicationMessage(const ScriptedInteraction::Message &message, const QString &naming)
{
    QVERIFY2(message.text.contains(naming), qPrintable(message.text));
    QCOMPARE(message.title, QStringLiteral("Communication"));
    QCOMPARE(message.icon, MessageIcon::Warning);
    QCOMPARE(message.buttons, MessageButtons::Ok);
}
} // namespace

class TestPortControl : public QObject {
    Q_OBJECT
private slots:
    void startButtonOpensAndCloses();
    void communicationDialogOnlyWhileClosed();
    void okAppliesToThePort();
    void okRefusesWhatThePortCannotUse_data();
    void okRefusesWhatThePortCannotUse();
    void openFailures_data();
    void openFailures();
    void unplugIsReportedOnce();
    void unplugWhileAWarningIsShownWaitsForIt();
};

void TestPortControl::startButtonOpensAndCloses()
{
    LinkFixture f;
    QPushButton *test = f.program.form1().test;
    QCOMPARE(test->text(), QStringLiteral("Communication Start"));
    QVERIFY(f.openPort());
    QCOMPARE(test->text(), QStringLiteral("Now Communicating"));
    test->click();
    QVERIFY(!f.program.form1().Comm1->portOpen());
    QCOMPARE(test->text(), QStringLiteral("Communication Start"));
}

void TestPortControl::communicationDialogOnlyWhileClosed()
{
    LinkFixture f;
    Form1 &form = f.program.form1();
    QVERIFY(f.openPort());
    form.mnuCntrol->trigger();
    QVERIFY(f.program.ui.modalShows.isEmpty());
    QVERIFY(!f.program.form2().isVisible());
    form.test->click();
    form.mnuCntrol->trigger();
    QCOMPARE(f.program.ui.modalShows, QList<QWidget *>{&f.program.form2()});
    QVERIFY(f.program.form2().isVisible());
    QVERIFY(f.program.ui.messages.isEmpty());
}

void TestPortControl::okAppliesToThePort()
{
    LinkFixture f;
    Form2 &dialog = f.program.form2();
    f.program.form1().mnuCntrol->trigger();
    dialog.cmbBorate->setCurrentText(QStringLiteral("19200,n,8,2"));
    dialog.cmbCom->setCurrentText(QStringLiteral("3"));
    dialog.btnSet->click();
    SerialComm &comm = *f.program.form1().Comm1;
    QCOMPARE(comm.settings(), QStringLiteral("19200,n,8,2"));
    QCOMPARE(comm.commPort(), QStringLiteral("3"));
    QCOMPARE(comm.devicePath(), QStringLiteral("/dev/ttyS2"));
    QVERIFY(!dialog.isVisible());
    QVERIFY(f.program.storedSettings().isEmpty()); // stored at exit only
}

void TestPortControl::okRefusesWhatThePortCannotUse_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("named");
    QTest::newRow("parity letter") << "9600,x,8,1" << "2" << "9600,x,8,1";
    QTest::newRow("data bits") << "9600,n,9,1" << "2" << "9600,n,9,1";
    QTest::newRow("stop bits") << "9600,n,8,3" << "2" << "9600,n,8,3";
    QTest::newRow("1.5 stop bits") << "9600,n,8,1.5" << "2" << "stop bits 1 or 2";
    QTest::newRow("speed") << "fast,n,8,1" << "2" << "fast,n,8,1";
    QTest::newRow("empty settings") << "" << "2" << "such as 9600,n,8,1";
    QTest::newRow("port name of another system") << "9600,n,8,1" << "COM3" << "COM3";
    QTest::newRow("path outside /dev") << "9600,n,8,1" << "/tmp/port" << "/tmp/port";
    QTest::newRow("port 0") << "9600,n,8,1" << "0" << "\"0\"";
}

void TestPortControl::okRefusesWhatThePortCannotUse()
{
    QFETCH(QString, settings);
    QFETCH(QString, port);
    QFETCH(QString, named);
    LinkFixture f;
    Form2 &dialog = f.program.form2();
    f.program.form1().mnuCntrol->trigger();
    dialog.cmbBorate->setCurrentText(settings);
    dialog.cmbCom->setCurrentText(port);
    dialog.btnSet->click();
    QCOMPARE(f.program.ui.messages.size(), 1);
    compareCommunicationMessage(f.program.ui.messages.first(), named);
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.program.form1().Comm1->settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(f.program.form1().Comm1->commPort(), QStringLiteral("1"));
}

void TestPortControl::openFailures_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reason");
    QTest::newRow("absent") << "/dev/talm-no-such-port" << "no such device";
    QTest::newRow("not a serial port") << "/dev/null" << "not a serial port";
    QTest::newRow("in use") << "pty" << "in use by another program";
}

// Running as root, a permission failure cannot be made here; its text names the dialout group.
void TestPortControl::openFailures()
{
    QFETCH(QString, port);
    LinkFixture f;
    QSerialPort holder(f.pty.slavePath());
    if (port == QLatin1String("pty")) {
        QVERIFY(holder.open(QIODevice::ReadWrite));
        port = f.pty.slavePath();
    }
    f.program.form2().cmbCom->setCurrentText(port);
    f.program.form2().btnSet->click();
    f.program.form1().test->click();
    QVERIFY(!f.program.form1().Comm1->portOpen());
    QCOMPARE(f.program.form1().test->text(), QStringLiteral("Communication Start"));
    QCOMPARE(f.program.ui.messages.size(), 1);
    compareCommunicationMessage(f.program.ui.messages.first(), port);
    QFETCH(QString, reason);
    QVERIFY(f.program.ui.messages.first().text.contains(reason));
}

void TestPortControl::unplugIsReportedOnce()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    f.pty.closeMaster();
    QTRY_COMPARE(f.program.ui.messages.size(), 1);
    compareCommunicationMessage(f.program.ui.messages.first(), f.pty.slavePath());
    QVERIFY(!f.program.form1().Comm1->portOpen());
    QCOMPARE(f.program.form1().test->text(), QStringLiteral("Communication Start"));
    QTest::qWait(200);
    QCOMPARE(f.program.ui.messages.size(), 1);
}

void TestPortControl::unplugWhileAWarningIsShownWaitsForIt()
{
    LinkFixture f;
    f.program.form4().Text1->clear(); // no count: every reading ends in the sheet-full warning
    QVERIFY(f.openPort());
    int shown = 0, deepest = 0;
    f.program.ui.whileMessageShown = [&] {
        deepest = std::max(deepest, ++shown);
        if (f.program.ui.messages.size() == 1)
            f.pty.closeMaster();
        QTest::qWait(200);
        --shown;
    };
    f.pty.write(instrumentRecord("+12.345"));
    QTRY_COMPARE(f.program.ui.messages.size(), 2);
    QCOMPARE(deepest, 1);
    QCOMPARE(f.program.ui.messages.first().title, QStringLiteral("エディタ"));
    compareCommunicationMessage(f.program.ui.messages.last(), f.pty.slavePath());
    QCOMPARE(f.program.form1().test->text(), QStringLiteral("Communication Start"));
}

QTEST_MAIN(TestPortControl)
#include "tst_portcontrol.moc"
