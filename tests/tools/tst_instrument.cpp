// The simulated instrument as a program sees it over its pseudo-terminal.

#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class TestInstrument : public QObject {
    Q_OBJECT
private slots:
    void resumesItsRateAfterAPause();
    void linesInEachStyle_data();
    void linesInEachStyle();
    void answersOnlyItsQuery();
    void silenceLeavesQueriesUnanswered();
};

namespace {
// Waits (up to a generous bound, so a slow host only slows the test) for the
// first bytes on the line, lets what was sent with them settle, and returns
// the whole records the line then holds.
int recordsWhenTheFirstComes(int fd)
{
    pollfd line{fd, POLLIN, 0};
    if (::poll(&line, 1, 5000) <= 0)
        return 0;
    QTest::qWait(20); // a burst is written in microseconds; the next paced record is 100 ms away
    qint64 bytes = 0;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes += n;
    return int(bytes / 21);
}

int openLine(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    return fd;
}
// The bytes that arrive until `ends` line ends have come (CR LF or CR counted
// once each); the deadline only keeps a broken instrument from hanging the test.
QByteArray linesFrom(int fd, int ends, const QByteArray &end = "\r\n")
{
    QByteArray got;
    QElapsedTimer since;
    since.start();
    char buffer[4096];
    while (got.count(end) < ends && since.elapsed() < 10000) {
        pollfd line{fd, POLLIN, 0};
        if (::poll(&line, 1, 100) > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
        }
    }
    return got;
}

// The instrument started with these options, and its line opened.
struct Running {
    explicit Running(const QStringList &options)
    {
        process.start(QStringLiteral(TALM_INSTRUMENT), QStringList{"--settle", "0"} + options);
        if (process.waitForReadyRead(5000))
            fd = openLine(process.readLine().trimmed());
    }
    ~Running()
    {
        if (fd >= 0)
            ::close(fd);
        process.write("stop\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    void ask(const QByteArray &bytes) { QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    QProcess process;
    int fd = -1;
};
} // namespace

void TestInstrument::linesInEachStyle_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("plain") << QStringList{"--unit", "g"} << QByteArray("\r\n") << QByteArray("+0.001 g\r\n+0.002 g\r\n");
    QTest::newRow("exponent, no unit")
        << QStringList{"--style", "exponent", "--unit", ""} << QByteArray("\r\n")
        << QByteArray("+1.00000000E-03\r\n+2.00000000E-03\r\n");
    QTest::newRow("comma, CR") << QStringList{"--style", "comma", "--line-end", "cr"} << QByteArray("\r")
                               << QByteArray("+0,001 V\r+0,002 V\r");
    QTest::newRow("label, LF") << QStringList{"--label", "T1", "--unit", "C", "--line-end", "lf"} << QByteArray("\n")
                               << QByteArray("T1: +0.001 C\nT1: +0.002 C\n");
    QTest::newRow("header, fixed value")
        << QStringList{"--header", "S S     ", "--value", "100.00", "--unit", "g"} << QByteArray("\r\n")
        << QByteArray("S S     100.00 g\r\nS S     100.00 g\r\n");
}

void TestInstrument::linesInEachStyle()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, end);
    Running instrument(QStringList{"--format", "line", "--count", "2", "--rate", "50"} + options);
    QVERIFY(instrument.fd >= 0);
    QTEST(linesFrom(instrument.fd, 2, end), "sent");
}

// Nothing unasked: another text, or half a query, brings no reading; a query
// cut in two, or two at once, bring one reading each.
void TestInstrument::answersOnlyItsQuery()
{
    Running instrument({"--format", "line", "--answer", "READ?\\n", "--count", "0"});
    QVERIFY(instrument.fd >= 0);
    instrument.ask("READ?\n");
    QCOMPARE(linesFrom(instrument.fd, 1), QByteArray("+0.001 V\r\n"));
    instrument.ask("*IDN?\nREA");
    instrument.ask("D?\n");
    QCOMPARE(linesFrom(instrument.fd, 1), QByteArray("+0.002 V\r\n"));
    instrument.ask("READ?\nREAD?\n");
    QCOMPARE(linesFrom(instrument.fd, 2), QByteArray("+0.003 V\r\n+0.004 V\r\n"));
}

void TestInstrument::silenceLeavesQueriesUnanswered()
{
    Running instrument({"--format", "line", "--answer", "SI\\r\\n", "--count", "0", "--silent-from", "2",
                        "--silent-count", "2", "--header", "S S ", "--unit", "g"});
    QVERIFY(instrument.fd >= 0);
    instrument.ask("SI\r\n");
    QCOMPARE(linesFrom(instrument.fd, 1), QByteArray("S S +0.001 g\r\n"));
    instrument.ask("SI\r\nSI\r\nSI\r\n");
    QCOMPARE(linesFrom(instrument.fd, 1), QByteArray("S S +0.004 g\r\n"));
}

// A reader that closes the port and comes back later gets the readings at the
// rate from then on, not the ones "missed" meanwhile in a burst.
void TestInstrument::resumesItsRateAfterAPause()
{
    QProcess instrument;
    instrument.start(QStringLiteral(TALM_INSTRUMENT), {"--count", "0", "--rate", "10", "--settle", "0"});
    QVERIFY(instrument.waitForReadyRead(5000));
    const QByteArray path = instrument.readLine().trimmed();
    int fd = openLine(path);
    QVERIFY(fd >= 0);
    QVERIFY(recordsWhenTheFirstComes(fd) >= 1);
    ::close(fd);
    QTest::qWait(1500); // 15 readings' time
    fd = openLine(path);
    QVERIFY(fd >= 0);
    // Sent as a burst, the readings of the pause would all be there at once.
    const int after = recordsWhenTheFirstComes(fd);
    ::close(fd);
    instrument.write("stop\n");
    instrument.closeWriteChannel();
    QVERIFY(instrument.waitForFinished(5000));
    QVERIFY2(after >= 1 && after <= 2, qPrintable(QStringLiteral("%1 records at once after the pause").arg(after)));
}

QTEST_GUILESS_MAIN(TestInstrument)
#include "tst_instrument.moc"
