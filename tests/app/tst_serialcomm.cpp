/*
 * Drives SerialComm against a pseudo-terminal whose slave path stands in as the port. The tests
 * check that a receive event fires only once the waiting byte count reaches the threshold, and
 * that input() drains by InputLen. They check that failed opens throw CommError carrying a kind,
 * the device and a reason, and that refused texts leave earlier settings in place. They also check
 * that a hang-up is reported once and closes the port, and that OnComm is not re-entered while a
 * handler runs a nested event loop. init builds a fresh terminal and component for every test.
 */
#include "tools/PseudoTerminal.h"

#include "platform/SerialComm.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// The record is 21 bytes long. No event at 20 bytes and one at 21 shows that the default threshold
// is exactly this length.
const QByteArray Record = "DCV   +12.345 mV    \r";
}

class TestSerialComm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void receiveEventOnlyFromThreshold();
    void inputTakesWhatWaits();
    void thresholdCanBeLowered();
    void openFailures_data();
    void openFailures();
    void refusedTextsLeaveTheSettings();
    void unplugReportsOnceAndCloses();
    void handlerWaitingOnAPersonIsNotReentered();

private:
    void openOnPty();
    std::unique_ptr<PseudoTerminal> pty;
    std::unique_ptr<SerialComm> comm;
};

void TestSerialComm::init()
{
    pty = std::make_unique<PseudoTerminal>();
    QVERIFY(pty->isValid());
    comm = std::make_unique<SerialComm>();
}

void TestSerialComm::cleanup()
{
    // The component is destroyed before the terminal whose slave it may hold open.
    comm.reset();
    pty.reset();
}

void TestSerialComm::openOnPty()
{
    comm->setCommPort(pty->slavePath());
    comm->setPortOpen(true);
    QVERIFY(comm->portOpen());
}

void TestSerialComm::receiveEventOnlyFromThreshold()
{
    openOnPty();
    QSignalSpy events(comm.get(), &SerialComm::OnComm);
    pty->write(Record.left(20));
    // The wait lets any written bytes arrive, so the count of zero reflects the threshold and not
    // a delay.
    QTest::qWait(100);
    QCOMPARE(events.count(), 0);
    QCOMPARE(comm->inBufferCount(), 20);
    pty->write(Record.right(1));
    QTRY_COMPARE(events.count(), 1);
    QCOMPARE(comm->commEvent(), SerialComm::comEvReceive);
}

void TestSerialComm::inputTakesWhatWaits()
{
    openOnPty();
    // Two records plus two non-ASCII bytes: 21 + 21 + 2 = 44 bytes waiting.
    pty->write(Record + Record + QByteArray("\xb5\x01", 2));
    QTRY_COMPARE(comm->inBufferCount(), 44);
    comm->setInputLen(21);
    QCOMPARE(comm->input(), QString::fromLatin1(Record)); // CR arrives as CR: the line is raw
    // An InputLen of 0 takes everything left: 21 + 2 = 23 characters.
    comm->setInputLen(0);
    const QString rest = comm->input();
    QCOMPARE(rest.size(), 23);
    QCOMPARE(rest.right(2), QString::fromLatin1("\xb5\x01", 2)); // one character per byte
    QCOMPARE(comm->inBufferCount(), 0);
}

void TestSerialComm::thresholdCanBeLowered()
{
    openOnPty();
    comm->setRThreshold(5);
    QSignalSpy events(comm.get(), &SerialComm::OnComm);
    pty->write("12345");
    QTRY_COMPARE(events.count(), 1);
}

void TestSerialComm::openFailures_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<CommError::Kind>("kind");
    QTest::newRow("absent device") << "/dev/ttyNoSuchDevice" << CommError::Kind::NotFound;
    QTest::newRow("not a serial device") << "/dev/null" << CommError::Kind::Unsupported;
    // "pty" is a marker: the test first opens the shared component on the terminal, then opens the
    // same path with the second component.
    QTest::newRow("already open") << "pty" << CommError::Kind::Busy;
}

void TestSerialComm::openFailures()
{
    QFETCH(QString, port);
    QFETCH(CommError::Kind, kind);
    SerialComm other;
    if (port == "pty") {
        openOnPty();
        port = pty->slavePath();
    }
    other.setCommPort(port);
    try {
        other.setPortOpen(true);
        // Reaching this line means the open did not throw.
        QFAIL("the port opened");
    } catch (const CommError &error) {
        QCOMPARE(error.kind, kind);
        QCOMPARE(error.device, port);
        QVERIFY(!error.reason.isEmpty());
    }
    // A failed open leaves the component closed.
    QVERIFY(!other.portOpen());
}

void TestSerialComm::refusedTextsLeaveTheSettings()
{
    comm->setSettings(QStringLiteral("19200,e,7,2"));
    comm->setCommPort(QStringLiteral("3"));
    // Both texts are refused with CommError, and the values set just before must survive.
    QVERIFY_THROWS_EXCEPTION(CommError, comm->setSettings(QStringLiteral("19200,q,7,2")));
    QVERIFY_THROWS_EXCEPTION(CommError, comm->setCommPort(QStringLiteral("COM3")));
    QCOMPARE(comm->settings(), QStringLiteral("19200,e,7,2"));
    QCOMPARE(comm->commPort(), QStringLiteral("3"));
    // Port number 3 maps to /dev/ttyS2, one below the number.
    QCOMPARE(comm->devicePath(), QStringLiteral("/dev/ttyS2"));
}

void TestSerialComm::unplugReportsOnceAndCloses()
{
    openOnPty();
    QSignalSpy events(comm.get(), &SerialComm::OnComm);
    // Closing the master side is how the test unplugs the device.
    pty->closeMaster();
    QTRY_COMPARE(events.count(), 1);
    QCOMPARE(comm->commEvent(), SerialComm::comEvPortFailed);
    QVERIFY(!comm->portOpen());
    QVERIFY(comm->failure());
    QCOMPARE(comm->failure()->device, pty->slavePath());
    // After a further wait the count is still one, so the failure is reported once and not on
    // every poll.
    QTest::qWait(200);
    QCOMPARE(events.count(), 1);
}

void TestSerialComm::handlerWaitingOnAPersonIsNotReentered()
{
    openOnPty();
    int depth = 0, deepest = 0, calls = 0;
    // The handler tracks its nesting depth. The first call writes another record and spins a 150
    // ms nested loop while it arrives; a deepest depth of 1 with two calls shows the second OnComm
    // came only after the first returned.
    connect(comm.get(), &SerialComm::OnComm, this, [&] {
        ++depth;
        ++calls;
        deepest = std::max(deepest, depth);
        // Draining the whole buffer lets the next record alone reach the threshold.
        comm->setInputLen(0);
        comm->input();
        if (calls == 1) {
            // As a message box would: a nested event loop while more arrives.
            pty->write(Record);
            QEventLoop wait;
            QTimer::singleShot(150, &wait, &QEventLoop::quit);
            wait.exec();
        }
        --depth;
    });
    pty->write(Record);
    QTRY_COMPARE(calls, 2);
    QCOMPARE(deepest, 1);
}

QTEST_GUILESS_MAIN(TestSerialComm)
#include "tst_serialcomm.moc"
