/*
 * Tests SerialComm against a pseudo-terminal: init gives each test a fresh terminal and component,
 * the component opens the terminal's slave end, and the test writes to the master end to play the
 * instrument. Receive events are watched through OnComm with signal spies or connected lambdas,
 * while input, inBufferCount, commEvent and resting show what the component holds. Other tests
 * cover open failures reported as CommError kinds, setting texts that are refused, device
 * classification by checkPortDevice against a /sys tree of the test's own, and output reaching the
 * master end. cleanup destroys the component before the terminal it is open on.
 */
#include "tools/PseudoTerminal.h"

#include "platform/core/SerialComm.h"
#include "support/PacedWrites.h"
#include "support/Waits.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Record is 21 bytes ending in CR, the same length as the receive threshold set in init, so one
// record raises one receive event.
const QByteArray Record = "DCV   +12.345 mV    \r";

QByteArray numbered(int number)
{
    QByteArray record = Record;
    // The 7 characters from index 6 (the signed value) are replaced by '+' and a 6-digit
    // zero-padded number, so the length stays 21; numbered(42) gives "DCV   +000042 mV    \r",
    // which lets order be checked record by record.
    return record.replace(6, 7, QByteArray::number(number).rightJustified(6, '0').prepend('+'));
}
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
    void openPortIsKeptFromOtherPrograms();
    void handlerWaitingOnAPersonIsNotReentered();
    void portIsReadWhileAHandlerWaits();
    void eventsGoOnUnderAModalLoopOpenedBeforeAPostedTurn();
    void restsOnlyWhileCharactersCrowdIn_data();
    void restsOnlyWhileCharactersCrowdIn();
    void deviceCheck_data();
    void deviceCheck();
    void outputReachesTheLineWhole();

private:
    // Points the component at the slave end and opens it; most tests start here.
    void openOnPty();
    std::unique_ptr<PseudoTerminal> pty;
    std::unique_ptr<SerialComm> comm;
};

void TestSerialComm::init()
{
    pty = std::make_unique<PseudoTerminal>();
    QVERIFY(pty->isValid());
    comm = std::make_unique<SerialComm>();
    // Qt Test runs init before each test function, so no state carries over between tests.
    comm->setRThreshold(21); // as the program sets it: one record
}

void TestSerialComm::cleanup()
{
    // The component goes first so its port is closed while the terminal still exists.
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
    // 20 bytes is one below the threshold of 21: they must be buffered without an event.
    pty->write(Record.left(20));
    // A fixed wait rather than a retry, since what is checked is that nothing happens.
    QTest::qWait(100);
    QCOMPARE(events.count(), 0);
    QCOMPARE(comm->inBufferCount(), 20);
    // The 21st byte reaches the threshold and raises exactly one comEvReceive.
    pty->write(Record.right(1));
    QTRY_COMPARE(events.count(), 1);
    QCOMPARE(comm->commEvent(), SerialComm::comEvReceive);
}

void TestSerialComm::inputTakesWhatWaits()
{
    openOnPty();
    // Two records and two more bytes: 21 + 21 + 2 = 44 bytes.
    pty->write(Record + Record + QByteArray("\xb5\x01", 2));
    QTRY_COMPARE(comm->inBufferCount(), 44);
    // InputLen 21 takes exactly one record; InputLen 0 then takes all that is left, 21 + 2 = 23
    // characters, and empties the buffer.
    comm->setInputLen(21);
    QCOMPARE(comm->input(), QString::fromLatin1(Record)); // CR arrives as CR: the line is raw
    comm->setInputLen(0);
    const QString rest = comm->input();
    QCOMPARE(rest.size(), 23);
    QCOMPARE(rest.right(2), QString::fromLatin1("\xb5\x01", 2)); // one character per byte
    QCOMPARE(comm->inBufferCount(), 0);
}

void TestSerialComm::thresholdCanBeLowered()
{
    openOnPty();
    // Lowered after opening, so the new threshold applies to an open port: 5 bytes make one event.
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
    // "pty" is a marker: openFailures opens the fixture component on the slave path and tries that
    // same path again.
    QTest::newRow("already open") << "pty" << CommError::Kind::Busy;
}

void TestSerialComm::openFailures()
{
    QFETCH(QString, port);
    QFETCH(CommError::Kind, kind);
    // A second component; the fixture's comm holds the pseudo-terminal in the "already open" row.
    SerialComm other;
    if (port == "pty") {
        openOnPty();
        port = pty->slavePath();
    }
    other.setCommPort(port);
    // setPortOpen reports a failed open by throwing CommError with its kind, the device path and a
    // non-empty reason; QFAIL is reached only if nothing was thrown.
    try {
        other.setPortOpen(true);
        QFAIL("the port opened");
    } catch (const CommError &error) {
        QCOMPARE(error.kind, kind);
        QCOMPARE(error.device, port);
        QVERIFY(!error.reason.isEmpty());
    }
    // After the throw the component must still report the port closed.
    QVERIFY(!other.portOpen());
}

void TestSerialComm::refusedTextsLeaveTheSettings()
{
    // Good values are stored first, so the refused texts below can be seen to leave them
    // unchanged.
    comm->setSettings(QStringLiteral("19200,e,7,2"));
    comm->setCommPort(QStringLiteral("3"));
    // An unknown parity letter q and a port text that is not a number both throw.
    QVERIFY_THROWS_EXCEPTION(CommError, comm->setSettings(QStringLiteral("19200,q,7,2")));
    QVERIFY_THROWS_EXCEPTION(CommError, comm->setCommPort(QStringLiteral("COM3")));
    QCOMPARE(comm->settings(), QStringLiteral("19200,e,7,2"));
    QCOMPARE(comm->commPort(), QStringLiteral("3"));
    // Port number 3 maps to /dev/ttyS2: the device index is one below the port number.
    QCOMPARE(comm->devicePath(), QStringLiteral("/dev/ttyS2"));
}

void TestSerialComm::unplugReportsOnceAndCloses()
{
    openOnPty();
    QSignalSpy events(comm.get(), &SerialComm::OnComm);
    // Closing the master end plays an unplugged device.
    pty->closeMaster();
    QTRY_COMPARE(events.count(), 1);
    QCOMPARE(comm->commEvent(), SerialComm::comEvPortFailed);
    QVERIFY(!comm->portOpen());
    QVERIFY(comm->failure());
    QCOMPARE(comm->failure()->device, pty->slavePath());
    // The extra wait shows that the failure is reported only once, not on every later turn.
    QTest::qWait(200);
    QCOMPARE(events.count(), 1);
}

// The port is read through a descriptor of its own, opened after Qt's: no
// other program may open the device meanwhile, nor after.
void TestSerialComm::openPortIsKeptFromOtherPrograms()
{
    openOnPty();
    // A second open of the slave end; with exclusive mode in force the kernel refuses it with
    // EBUSY.
    const int other = ::open(QFile::encodeName(pty->slavePath()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (other < 0) {
        QCOMPARE(errno, EBUSY);
        return;
    }
    // The superuser opens it all the same; the terminal still says it is kept.
    int exclusive = 0;
    // TIOCGEXCL reads the terminal's exclusive flag into exclusive.
    QCOMPARE(::ioctl(other, TIOCGEXCL, &exclusive), 0);
    ::close(other);
    QCOMPARE(exclusive, 1);
}

void TestSerialComm::handlerWaitingOnAPersonIsNotReentered()
{
    openOnPty();
    int depth = 0, deepest = 0, calls = 0;
    // On its first call the handler writes one more record and runs a 150 ms nested event loop;
    // the record must raise its event only after the handler returns, so calls reaches 2 while
    // deepest stays 1.
    connect(comm.get(), &SerialComm::OnComm, this, [&] {
        ++depth;
        ++calls;
        deepest = std::max(deepest, depth);
        // Taking all input empties the buffer, so the second event can only come from the new
        // record.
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

// A handler waiting on a person inside a receive event still has the port
// read, into the component's compact buffer: none of it waits in Qt's.
void TestSerialComm::portIsReadWhileAHandlerWaits()
{
    openOnPty();
    // The QSerialPort the component owns, found as its child, to see what Qt still holds unread.
    auto *qtPort = comm->findChild<QSerialPort *>();
    QVERIFY(qtPort);
    qint64 leftInQt = -1;
    int waiting = 0, calls = 0;
    connect(comm.get(), &SerialComm::OnComm, this, [&] {
        // Only the first call waits; the handler takes no input, so the first record stays
        // buffered too.
        if (++calls > 1)
            return;
        // 50 records 2 ms apart while the handler is still inside the first event; QTest::qWait
        // runs the event loop, which lets the component read them.
        for (int i = 0; i < 50; ++i) {
            pty->write(Record);
            QTest::qWait(2);
        }
        QTest::qWait(50);
        leftInQt = qtPort->bytesAvailable();
        waiting = comm->inBufferCount();
    });
    pty->write(Record);
    QTRY_COMPARE(calls, 2);
    QCOMPARE(leftInQt, 0);
    // 51 records of 21 bytes, 1071 bytes, all in the component and none in Qt's buffer.
    QCOMPARE(waiting, 51 * Record.size());
}

// A message box opened from an event posted before the port's next turn was
// posted: receive events go on coming while it is up.
void TestSerialComm::eventsGoOnUnderAModalLoopOpenedBeforeAPostedTurn()
{
    openOnPty();
    // Each handler call takes exactly one record, so three records written at once leave two for
    // later turns.
    comm->setInputLen(Record.size());
    int calls = 0, callsInTheBox = 0;
    bool boxUp = false;
    connect(comm.get(), &SerialComm::OnComm, this, [&] {
        ++calls;
        callsInTheBox += boxUp;
        comm->input(); // one record a turn: the rest waits for a posted turn
        if (calls > 1)
            return;
        // Queued while the first event is handled, so it runs from the event loop with the
        // component's next turns still to come; it writes 5 more records and runs a 500 ms nested
        // loop as a message box would.
        QMetaObject::invokeMethod(
            this,
            [&] {
                boxUp = true;
                for (int i = 0; i < 5; ++i)
                    pty->write(Record);
                QEventLoop box;
                QTimer::singleShot(500, &box, &QEventLoop::quit);
                box.exec();
                boxUp = false;
            },
            Qt::QueuedConnection);
    });
    pty->write(Record + Record + Record);
    // 3 + 5 = 8 records, one per call, so at least 8 calls; the 5 written inside the box must be
    // handled while boxUp is true.
    QTRY_VERIFY(calls >= 8);
    QVERIFY2(callsInTheBox >= 5, qPrintable(QString::number(callsInTheBox)));
}

void TestSerialComm::restsOnlyWhileCharactersCrowdIn_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("gapUs");
    QTest::addColumn<bool>("crowded");
    // 12 records 30 ms apart against 400 records 0.25 ms apart.
    QTest::newRow("30 ms apart, as at 9600 baud") << 12 << 30'000 << false;
    QTest::newRow("0.25 ms apart, as at 921,600 baud") << 400 << 250 << true;
}

// A quiet line is read as each record comes; records crowding in are read
// several at a time, every record still in order.
void TestSerialComm::restsOnlyWhileCharactersCrowdIn()
{
    QFETCH(int, records);
    QFETCH(int, gapUs);
    QFETCH(bool, crowded);
    openOnPty();
    QByteArray written;
    for (int number = 1; number <= records; ++number)
        written += numbered(number);
    // A plain event loop: QTest's waits sleep between turns, which reads several records at a time anyway.
    QEventLoop loop;
    // FailedWaitMs bounds the loop if not every record arrives.
    QTimer::singleShot(FailedWaitMs, &loop, &QEventLoop::quit);
    QByteArray received;
    int events = 0;
    connect(comm.get(), &SerialComm::OnComm, &loop, [&] {
        ++events;
        comm->setInputLen(0);
        received += comm->input().toLatin1();
        // Quit once as many bytes have come as were written; the comparison below then checks
        // their order.
        if (received.size() >= written.size())
            loop.quit();
    });
    bool rested = false;
    // aboutToBlock fires just before the dispatcher sleeps, so this records whether the component
    // was resting at any such moment.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
            [&] { rested |= comm->resting(); });
    {
        // Writes the numbered records with the given gap while the loop runs; the block destroys
        // it before the checks.
        PacedWrites writes(*pty, records, std::chrono::microseconds(gapUs), numbered);
        loop.exec();
    }
    QCOMPARE(received, written);
    // Crowded input must be read several records per event: 400 records allow at most 133 events.
    // A quiet line must never find the component resting.
    if (crowded)
        QVERIFY2(events <= records / 3, qPrintable(QStringLiteral("%1 receive events").arg(events)));
    else
        QVERIFY(!rested);
}

void TestSerialComm::deviceCheck_data()
{
    QTest::addColumn<QString>("path");
    // The reason column is a text expected inside device.reason; an empty one matches any reason.
    QTest::addColumn<QString>("sysType"); // for /dev/null posing as a built-in port: its "type" under /sys
    QTest::addColumn<PortDevice::Kind>("kind");
    QTest::addColumn<QString>("reason");
    using K = PortDevice::Kind;
    // "pty", the link names, "file", "folder" and "fifo" are markers that deviceCheck turns into
    // real paths in a temporary folder.
    QTest::newRow("pseudo-terminal") << "pty" << "" << K::Terminal << "";
    QTest::newRow("link to it outside /dev") << "link to pty" << "" << K::Terminal << "";
    QTest::newRow("absent") << "/dev/talm-no-such-port" << "" << K::Absent << "No such file or directory";
    QTest::newRow("dangling link") << "link to gone" << "" << K::Absent << "which does not exist";
    QTest::newRow("character device, no terminal") << "/dev/null" << "" << K::NotTerminal << "not a terminal";
    QTest::newRow("plain file") << "file" << "" << K::NotTerminal << "not a device";
    QTest::newRow("folder") << "folder" << "" << K::NotTerminal << "not a device";
    QTest::newRow("fifo") << "fifo" << "" << K::NotTerminal << "not a device";
    QTest::newRow("built-in port with a chip") << "/dev/null" << "4" << K::Terminal << "";
    QTest::newRow("built-in port, no chip") << "/dev/null" << "0" << K::Absent << "no serial port hardware";
}

void TestSerialComm::deviceCheck()
{
    QFETCH(QString, path);
    QFETCH(QString, sysType);
    QTemporaryDir folder;
    // A link points at the slave end or at a name in the temporary folder that is never created,
    // which leaves the link dangling.
    const QString target = path == QLatin1String("link to pty") ? pty->slavePath() : folder.filePath("gone");
    if (path == QLatin1String("pty")) {
        path = pty->slavePath();
    } else if (path.startsWith(QLatin1String("link"))) {
        path = folder.filePath(QStringLiteral("meter"));
        QVERIFY(QFile::link(target, path));
    } else if (path == QLatin1String("file")) {
        path = folder.filePath(QStringLiteral("file"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (path == QLatin1String("folder")) {
        path = folder.path();
    } else if (path == QLatin1String("fifo")) {
        path = folder.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    // The real /sys is read unless the row gives a type, in which case a small tree under the
    // temporary folder stands in.
    QString sysRoot = QStringLiteral("/sys");
    if (!sysType.isEmpty()) {
        // /dev/null is 1:3; a /sys of our own calls it a tty with the given port type.
        sysRoot = folder.filePath(QStringLiteral("sys"));
        QVERIFY(QDir().mkpath(sysRoot + QStringLiteral("/class/tty")));
        QVERIFY(QDir().mkpath(sysRoot + QStringLiteral("/dev/char/1:3")));
        // The subsystem link to class/tty is what makes the fake entry for 1:3 count as a tty.
        QVERIFY(QFile::link(sysRoot + QStringLiteral("/class/tty"), sysRoot + QStringLiteral("/dev/char/1:3/subsystem")));
        QFile type(sysRoot + QStringLiteral("/dev/char/1:3/type"));
        QVERIFY(type.open(QIODevice::WriteOnly));
        type.write(sysType.toLatin1() + '\n');
    }
    const PortDevice device = checkPortDevice(path, sysRoot);
    QTEST(device.kind, "kind");
    QFETCH(QString, reason);
    QVERIFY2(device.reason.contains(reason), qPrintable(device.reason));
    // For links, target is empty exactly when the linked path does not exist.
    if (path.endsWith(QLatin1String("meter")))
        QCOMPARE(device.target.isEmpty(), !QFile::exists(target));
}


// What the program writes reaches the instrument's end whole and in order,
// also while readings come the other way; a closed port takes nothing.
void TestSerialComm::outputReachesTheLineWhole()
{
    // On a closed port output takes nothing and returns false.
    QVERIFY(!comm->output("READ?\n"));
    openOnPty();
    QByteArray expected;
    // Each query is written while a record comes the other way, so output and input share the
    // line; 50 rounds.
    for (int round = 0; round < 50; ++round) {
        const QByteArray query = "READ?" + QByteArray::number(round) + "\r\n";
        QVERIFY(comm->output(query));
        expected += query;
        pty->write(numbered(round));
    }
    // One large block after the small queries; it must arrive whole after them.
    const QByteArray large(20000, 'q');
    QVERIFY(comm->output(large));
    expected += large;
    QByteArray arrived;
    // Drains the master end without blocking: poll with a zero timeout, read up to 4096 bytes at a
    // time, until nothing is ready.
    const auto allArrived = [&] {
        char chunk[4096];
        pollfd ready{pty->master(), POLLIN, 0};
        while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
            const qint64 n = ::read(pty->master(), chunk, sizeof chunk);
            if (n <= 0)
                break;
            arrived.append(chunk, n);
        }
        return arrived.size() >= expected.size();
    };
    QTRY_VERIFY(allArrived());
    QCOMPARE(arrived, expected);
    // No one takes input here, so all 50 records, 1050 bytes, wait in the component.
    QTRY_COMPARE(comm->inBufferCount(), 50 * Record.size());
    comm->setPortOpen(false);
    QVERIFY(!comm->output("READ?\n"));
}

QTEST_GUILESS_MAIN(TestSerialComm)
#include "tst_serialcomm.moc"
