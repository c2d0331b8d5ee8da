/*
 * Measures the floors: the least code that reads the same pseudo-terminal line as the program, or
 * writes and reads the same file. PlainLine reads with poll and read, and BarePort reads with a
 * QSerialPort that runs in whatever thread's event loop runUntil drives. Both readers note the
 * times of their first and last reads, and a throughput divides count - 1 by the span between
 * them. BesideReader runs a BarePort on its own thread and shares a heap-held Run with it; its
 * constructor blocks until the port is open, and cpuSeconds or stalledByHost wait for the thread
 * before they read what it wrote. UnstalledRuns repeats a measure until enough runs are kept or as
 * many were stalled.
 */
#include "bench/Floors.h"

#include "bench/Lines.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <future>
#include <numeric>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

// The slave of a pseudo-terminal, opened raw and non-blocking.
class PlainLine {
public:
    // O_NONBLOCK keeps read from blocking, since readAll waits in poll; O_NOCTTY keeps the
    // terminal from becoming the process's controlling terminal.
    explicit PlainLine(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        // Throwing here skips the destructor, so no close is attempted on a failed open.
        if (m_fd < 0)
            throw std::runtime_error("cannot open " + path.toStdString());
        termios raw{};
        tcgetattr(m_fd, &raw);
        // Raw mode turns off line editing and translation, so the records' CR bytes arrive
        // unchanged and reads return as bytes come rather than per line.
        cfmakeraw(&raw);
        tcsetattr(m_fd, TCSANOW, &raw);
    }
    ~PlainLine() { ::close(m_fd); }

    // Reads until bytes have come or nothing came for three seconds; the
    // times of the first and the last read.
    std::pair<Clock::time_point, Clock::time_point> readAll(qint64 bytes)
    {
        // Each read takes whatever is queued, up to 64 KiB.
        char buffer[65536];
        qint64 got = 0;
        Clock::time_point first, last;
        while (got < bytes) {
            pollfd line{m_fd, POLLIN, 0};
            // A timeout of 3000 ms, or an error, ends the loop; the shortfall is then thrown
            // below.
            if (::poll(&line, 1, 3000) <= 0)
                break;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // A read of 0 or -1 after a wake-up is retried through poll.
            if (n <= 0)
                continue;
            last = Clock::now();
            // With bytes 0 the loop never runs and both times stay default-constructed.
            if (got == 0)
                first = last;
            got += n;
        }
        if (got < bytes)
            throw std::runtime_error("the plain reader lost bytes");
        return {first, last};
    }

private:
    int m_fd;
};

// A QSerialPort that counts what it reads.
class BarePort {
public:
    explicit BarePort(const QString &path)
    {
        m_port.setPortName(path);
        if (!m_port.open(QIODevice::ReadWrite))
            throw std::runtime_error("the bare reader cannot open " + path.toStdString());
        QObject::connect(&m_port, &QSerialPort::readyRead, [this] {
            // One readyRead may carry several records; m_got counts bytes.
            m_got += m_port.readAll().size();
            m_last = Clock::now();
            // The default time_point stands for "nothing read yet".
            if (m_first == Clock::time_point())
                m_first = m_last;
            if (m_wakeUpCpu) {
                const double now = threadCpuSeconds();
                // The first wake-up only sets the baseline; each later one adds the thread's
                // processor time since the previous one: 0.012000 s then 0.012150 s adds 150 us.
                if (m_lastWakeUpCpu >= 0)
                    m_wakeUpCpu->push_back((now - m_lastWakeUpCpu) * 1e6);
                m_lastWakeUpCpu = now;
            }
        });
    }

    // From here on, the processor time of each wake-up, from one read to the next, in us, is added to into.
    void noteWakeUpCpu(std::vector<double> *into) { m_wakeUpCpu = into; }

    void readAll(qint64 bytes)
    {
        // readyRead is delivered by this thread's event loop, which runUntil runs; a byte count
        // that has not grown for three seconds ends it.
        runUntil([&] { return m_got >= bytes; }, [&] { return long(m_got); });
        if (m_got < bytes)
            throw std::runtime_error("the bare reader lost bytes");
    }
    // Counts from the first readyRead, not from the open.
    double seconds() const { return std::chrono::duration<double>(m_last - m_first).count(); }

private:
    QSerialPort m_port;
    qint64 m_got = 0;
    Clock::time_point m_first, m_last;
    std::vector<double> *m_wakeUpCpu = nullptr;
    double m_lastWakeUpCpu = -1;
};

} // namespace

double plainReaderThroughput(int count)
{
    InstrumentProcess instrument(count);
    PlainLine line(instrument.device());
    const auto [first, last] = line.readAll(qint64(count) * RecordBytes);
    // count records give count - 1 gaps; 1000 records between reads 0.5 s apart give 1998
    // records/s.
    return (count - 1) / std::chrono::duration<double>(last - first).count();
}

double bareSerialPortThroughput(int count)
{
    InstrumentProcess instrument(count);
    BarePort port(instrument.device());
    port.readAll(qint64(count) * RecordBytes);
    return (count - 1) / port.seconds();
}

// Shared by the constructor, the reader thread and the waiting methods; the thread writes cpu,
// wakeUpCpu and failure, and they are read only after thread->wait().
struct BesideReader::Run {
    std::unique_ptr<QThread> thread;
    std::promise<void> opened;
    double cpu = 0;
    std::vector<double> wakeUpCpu;
    std::exception_ptr failure;
};

BesideReader::BesideReader(const QString &path, int count, WakeUps wakeUps) : m_run(std::make_unique<Run>())
{
    Run &run = *m_run;
    std::future<void> opened = run.opened.get_future();
    run.thread.reset(QThread::create([&run, path, count, wakeUps] {
        try {
            // Built inside the thread, so its QSerialPort belongs to and is served by that thread.
            BarePort port(path);
            if (wakeUps == WakeUps::Noted)
                port.noteWakeUpCpu(&run.wakeUpCpu);
            // The clock starts after the open, and opened is set after it, so the constructor
            // returns with the clock already running.
            const double before = threadCpuSeconds();
            run.opened.set_value();
            port.readAll(qint64(count) * RecordBytes);
            run.cpu = threadCpuSeconds() - before;
        } catch (...) {
            run.failure = std::current_exception();
            try {
                // Throws future_error when the failure comes after opened was set (lost bytes);
                // then only run.failure keeps it.
                run.opened.set_exception(run.failure);
            } catch (const std::future_error &) { // opened already
            }
        }
    }));
    run.thread->start();
    try {
        // Blocks until the port is open, or rethrows the thread's opening failure.
        opened.get();
    } catch (...) {
        run.thread->wait(); // not destroyed while it runs
        throw;
    }
}

BesideReader::~BesideReader()
{
    // A failure never fetched through cpuSeconds is dropped here.
    m_run->thread->wait();
}

double BesideReader::cpuSeconds()
{
    m_run->thread->wait();
    if (m_run->failure)
        std::rethrow_exception(m_run->failure);
    return m_run->cpu;
}

bool BesideReader::stalledByHost()
{
    // Called for its wait and its rethrow; its value is not needed.
    cpuSeconds();
    std::vector<double> wakeUps = m_run->wakeUpCpu;
    if (wakeUps.empty())
        return false;
    std::sort(wakeUps.begin(), wakeUps.end());
    // The upper median for an even count: of four sorted values, index 2.
    const double median = wakeUps[wakeUps.size() / 2];
    const double mean = std::accumulate(wakeUps.cbegin(), wakeUps.cend(), 0.0) / double(wakeUps.size());
    // Wake-ups of 100, 120, 150 and 9000 us give a median of 150 and a mean of 2342.5, over 225:
    // stalled.
    return mean > 1.5 * median;
}

UnstalledRuns::UnstalledRuns(int runs, const std::function<bool()> &measureOnce)
{
    // Ends at runs kept or runs stalled, whichever comes first; with runs 5, at most 9 calls.
    while (m_kept < runs && m_stalled < runs)
        ++(measureOnce() ? m_stalled : m_kept);
}

void UnstalledRuns::reportLeftOut() const
{
    // Prints nothing when no run was stalled.
    if (m_stalled > 0)
        QTextStream(stdout) << QStringLiteral("  runs stalled by the host, left out").leftJustified(40)
                            << QStringLiteral("%1 of %2").arg(m_stalled).arg(m_kept + m_stalled) << Qt::endl;
}

void UnstalledRuns::reportAllStalled(const QString &measure) const
{
    QTextStream(stdout) << measure.leftJustified(40) << QStringLiteral("not judged: the host stalled every run")
                        << Qt::endl;
    reportLeftOut();
}

double plainReaderBurstMs(int count)
{
    InstrumentLine line;
    PlainLine reader(line.slavePath());
    const QByteArray burst = instrumentRecords(1, count);
    Clock::time_point written;
    std::atomic<bool> stop{false};
    // The burst is written at once; written is the moment just before its first byte.
    std::thread writer([&] { written = line.send(burst, &stop); });
    std::pair<Clock::time_point, Clock::time_point> times;
    try {
        times = reader.readAll(burst.size());
    } catch (...) {
        // A reader that threw no longer drains the line, so the writer is stopped out of a wait on
        // a full line and joined before its std::thread is destroyed.
        stop = true;
        writer.join();
        throw;
    }
    const auto [first, last] = times;
    writer.join();
    // From the start of the write to the last byte read.
    return msBetween(written, last);
}

double rawWriteMs(const QByteArray &bytes, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new";
    // Written beside the target and renamed over it after fdatasync, so path holds either the old
    // file or the whole new one.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The || chain stops at the first failing call; a short write counts as a failure.
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fdatasync(fd) != 0
        || ::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0)
        throw std::runtime_error("the raw write failed");
    return double(clock.nsecsElapsed()) / 1e6;
}

double rawReadSplitMs(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the raw read failed");
    // The time covers opening, reading, UTF-8 decoding and splitting.
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<QStringView> cells;
    cells.reserve(41000);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A comma ends a cell and a CR ends a line's last cell; the character after the CR is
        // skipped. Text after the last comma or CR is not added.
        if (text[i] == u',' || text[i] == u'\r') {
            // Views into text, not copies.
            cells.push_back(QStringView(text).mid(start, i - start));
            if (text[i] == u'\r')
                ++i; // its line feed
            start = i + 1;
        }
    }
    if (cells.empty())
        throw std::runtime_error("the raw read found no cells");
    return double(clock.nsecsElapsed()) / 1e6;
}
