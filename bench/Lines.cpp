/*
 * Builds the numbered instrument records and drives pseudo-terminal lines as the instrument.
 * InstrumentLine writes and reads its master side without blocking, waiting in poll, and
 * PacedWriter calls its send from a thread at a set pace. InstrumentProcess starts the separate
 * simulated instrument and takes the device path from its first line of output. runUntil turns an
 * event loop until a condition holds or progress stalls, and threadCpuSeconds reads the calling
 * thread's processor time.
 */
#include "bench/Lines.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

QString recordValue(int number)
{
    // 123456 wraps to 23456, giving "+23.456".
    number %= 100000; // as the instrument counts
    return QStringLiteral("+%1.%2").arg(number / 1000, 2, 10, QLatin1Char('0')).arg(number % 1000, 3, 10,
                                                                                  QLatin1Char('0'));
}

int recordNumber(const QString &value)
{
    // Only the form "+dd.ddd", seven characters, is read; "+00.000" also gives 0.
    if (value.size() != 7 || value[0] != u'+' || value[3] != u'.')
        return 0;
    bool whole = false, fraction = false;
    // Views, not copies: this runs at every record, on the clock of the program measured.
    const QStringView view(value);
    // "+12.345" gives 12 * 1000 + 345 = 12345.
    const int number = view.mid(1, 2).toInt(&whole) * 1000 + view.mid(4, 3).toInt(&fraction);
    return whole && fraction ? number : 0;
}

QByteArray instrumentRecord(int number)
{
    // 6 + 7 + 8 characters: 21, RecordBytes.
    return (QStringLiteral("DCV   ") + recordValue(number) + QStringLiteral(" V     \r")).toLatin1();
}

QByteArray instrumentRecords(int from, int to)
{
    QByteArray records;
    // Reserves the exact size of the records from..to.
    records.reserve(qsizetype(to - from + 1) * RecordBytes);
    for (int number = from; number <= to; ++number)
        records += instrumentRecord(number);
    return records;
}

double threadCpuSeconds()
{
    rusage usage{};
    // RUSAGE_THREAD counts only the calling thread.
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

InstrumentLine::InstrumentLine()
{
    if (!m_line.isValid())
        throw std::runtime_error("no pseudo-terminal");
    // Without blocking, send and receive can wait in poll with a time limit rather than inside
    // write or read.
    fcntl(m_line.master(), F_SETFL, fcntl(m_line.master(), F_GETFL) | O_NONBLOCK);
}

QByteArray InstrumentLine::receive(int waitMs)
{
    pollfd watched{m_line.master(), POLLIN, 0};
    // A timeout or error gives an empty array; at most 256 bytes per call, the rest left for the
    // next.
    if (::poll(&watched, 1, waitMs) <= 0)
        return {};
    char buffer[256];
    const ssize_t n = ::read(m_line.master(), buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

Clock::time_point InstrumentLine::send(const QByteArray &bytes, const std::atomic<bool> *stop)
{
    // Taken before the first write, even when the line is full and the write must wait.
    const Clock::time_point now = Clock::now();
    // A full line is waited on a tenth of a second at a time, so that a stop is seen.
    const int master = m_line.master();
    qsizetype done = 0;
    while (done < bytes.size() && !(stop && stop->load())) {
        const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // Any other error ends the sending, with the rest of the bytes unsent.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        pollfd line{master, POLLOUT, 0};
        ::poll(&line, 1, 100);
    }
    return now;
}

PacedWriter::PacedWriter(InstrumentLine &line, int count, double recordsPerSecond, bool noteTimes)
    : PacedWriter(std::vector<InstrumentLine *>{&line}, count, recordsPerSecond, noteTimes)
{
}

PacedWriter::PacedWriter(const std::vector<InstrumentLine *> &lines, int count, double recordsPerSecond,
                         bool noteTimes)
    : m_written(noteTimes ? std::size_t(count) + 1 : 0)
{
    m_thread = std::thread([this, lines, count, recordsPerSecond, noteTimes] {
        const auto interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / recordsPerSecond));
        Clock::time_point due = Clock::now() + std::chrono::milliseconds(100);
        for (int number = 1; number <= count && !m_stop; ++number) {
            std::this_thread::sleep_until(due);
            const QByteArray record = instrumentRecord(number);
            for (std::size_t turn = 0; turn < lines.size(); ++turn) {
                const std::size_t line = (turn + std::size_t(number)) % lines.size();
                const Clock::time_point at = lines[line]->send(record, &m_stop);
                if (line == 0 && noteTimes)
                    m_written[std::size_t(number)] = at;
            }
            // due follows the schedule, not the moment of the write, so one late write does not
            // delay the records after it.
            due += interval;
        }
    });
}

void PacedWriter::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void PacedWriter::stop()
{
    // m_stop also ends a send waiting on a full line, so the join cannot hang there.
    m_stop = true;
    join();
}

InstrumentProcess::InstrumentProcess(int count) : m_process(new QProcess)
{
    m_process->start(QStringLiteral(TALM_INSTRUMENT), {QStringLiteral("--count"), QString::number(count),
                                                       QStringLiteral("--rate"), QStringLiteral("0")});
    if (!m_process->waitForReadyRead(5000))
        throw std::runtime_error("the simulated instrument did not start");
    // The first line the instrument prints is its device's path.
    m_device = QString::fromLocal8Bit(m_process->readLine()).trimmed();
}

InstrumentProcess::~InstrumentProcess()
{
    // Asks the instrument to stop and closes its input, killing it only after five seconds.
    m_process->write("stop\n");
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(5000))
        m_process->kill();
    delete m_process;
}

void runUntil(const std::function<bool()> &done, const std::function<long()> &progress)
{
    constexpr int StallMs = 3000;
    QEventLoop loop;
    QTimer poll;
    // Since progress never returns -1, the first tick counts as progress and sets the stall
    // deadline, 500 ms after the start.
    long before = -1;
    QDeadlineTimer stalled;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (const long now = progress(); now != before) {
            before = now;
            stalled.setRemainingTime(StallMs);
        }
        // done is seen up to 500 ms late; BarePort notes its times in readyRead, so that lateness
        // is not in its figures.
        if (done() || stalled.hasExpired())
            loop.quit();
    });
    // Seldom, so the waiting costs the processor time measured next to nothing:
    // at 45 records a second, a poll every 100 ms was a wake-up for every
    // fifth record, charged to the program and not to the floor beside it.
    poll.start(500);
    loop.exec();
}
