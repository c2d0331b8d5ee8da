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
} // namespace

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
