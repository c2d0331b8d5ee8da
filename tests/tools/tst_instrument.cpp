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
// Records that arrive on the line within the time given.
int recordsWithin(int fd, int ms)
{
    QElapsedTimer since;
    since.start();
    qint64 bytes = 0;
    char buffer[4096];
    while (since.elapsed() < ms) {
        pollfd line{fd, POLLIN, 0};
        if (::poll(&line, 1, int(ms - since.elapsed())) > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                bytes += n;
        }
    }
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
    QVERIFY(recordsWithin(fd, 350) >= 1);
    ::close(fd);
    QTest::qWait(1500); // 15 readings' time
    fd = openLine(path);
    QVERIFY(fd >= 0);
    const int after = recordsWithin(fd, 150);
    ::close(fd);
    instrument.write("stop\n");
    instrument.closeWriteChannel();
    QVERIFY(instrument.waitForFinished(5000));
    QVERIFY2(after <= 3, qPrintable(QStringLiteral("%1 records in 150 ms").arg(after)));
}

QTEST_GUILESS_MAIN(TestInstrument)
#include "tst_instrument.moc"
