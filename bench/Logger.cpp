// talm-log: its reception beside the plain reader, its processor time beside
// a bare QSerialPort reader alongside, and its resident memory after a long
// flood. The processor time and the memory are talm-log's own process, log
// thread included; the reception runs its reading path in this process, so
// that the first and the last entry are timed as the window's are.

#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/Lines.h"
#include "logger/core/LoggerRun.h"
#include "platform/core/Clock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <poll.h>
#include <stdexcept>

namespace {

constexpr int ThroughputRecords = 40000;

double loggerThroughput(int count)
{
    QTemporaryDir logs;
    InstrumentProcess instrument(count);
    logger::LoggerOptions options;
    options.port = instrument.device();
    logger::LoggerRun run(options, logs.path(), timing::systemClock(), -1, [](const QString &) {});
    long entered = 0;
    Clock::time_point first, last;
    QObject::connect(&run.acquisition(), &Acquisition::recordEntered, [&] {
        last = Clock::now();
        if (entered++ == 0)
            first = last;
    });
    if (!run.start().isEmpty())
        throw std::runtime_error("talm-log's port did not open");
    runUntil([&] { return entered >= count; }, [&] { return entered; });
    run.finish();
    if (entered != count)
        throw std::runtime_error("talm-log lost records as fast as written");
    return (count - 1) / std::chrono::duration<double>(last - first).count();
}

// talm-log itself, on a line of the benchmark's, logging into a folder of its own.
class LoggerProcess {
public:
    explicit LoggerProcess(const InstrumentLine &line)
    {
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(QStringLiteral(TALM_LOG), {QStringLiteral("--port"), line.slavePath(),
                                                   QStringLiteral("--log-dir"), m_logs.path()});
        // Its port open and its start-up's processor time spent once it says what it reads.
        QByteArray said;
        while (!said.contains("Reading ")) {
            if (!m_process.waitForReadyRead(10000))
                throw std::runtime_error("talm-log did not open its port: " + said.toStdString());
            said += m_process.readAllStandardError();
        }
    }
    ~LoggerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    // Seconds on the processor, every thread of it.
    double cpuSeconds() const
    {
        double ns = 0;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_process.processId());
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks + '/' + task + QStringLiteral("/schedstat"));
            if (stat.open(QIODevice::ReadOnly))
                ns += stat.readAll().split(' ').value(0).toDouble();
        }
        return ns / 1e9;
    }
    double residentMegabytes() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        return 0;
    }
    // Records in the log (rows after the header), as far as it has been written.
    long loggedRecords() const
    {
        const QStringList logs = QDir(m_logs.path()).entryList({QStringLiteral("*.csv")}, QDir::Files);
        if (logs.isEmpty())
            return 0;
        QFile log(m_logs.filePath(logs.constFirst()));
        return log.open(QIODevice::ReadOnly) ? std::max<long>(0, long(log.readAll().count("\r\n")) - 1) : 0;
    }
    // Until count records are logged, or nothing more came for three seconds.
    void waitForLogged(long count) const
    {
        runUntil([&] { return loggedRecords() >= count; }, [&] { return loggedRecords(); });
        if (loggedRecords() != count)
            throw std::runtime_error("talm-log lost records");
    }

private:
    QTemporaryDir m_logs;
    QProcess m_process;
};

struct PacedCpu {
    double program = 0, floor = 0;
    bool hostStalled = false;
};

PacedCpu pacedCpu(int count, double recordsPerSecond, bool watchHostStalls)
{
    InstrumentLine line, floorLine;
    LoggerProcess talmLog(line);
    BesideReader floor(floorLine.slavePath(), count,
                       watchHostStalls ? BesideReader::WakeUps::Noted : BesideReader::WakeUps::Unnoted);
    const double before = talmLog.cpuSeconds();
    PacedWriter writer({&line, &floorLine}, count, recordsPerSecond, false);
    writer.join();
    talmLog.waitForLogged(count);
    PacedCpu run;
    run.program = talmLog.cpuSeconds() - before;
    run.floor = floor.cpuSeconds();
    run.hostStalled = floor.stalledByHost();
    return run;
}

bool measureLogger(const BenchOptions &options)
{
    const int runs = options.runsOr(3);
    bool met = true;

    Comparison rate(QStringLiteral("talm-log reception, as fast as written"), QStringLiteral("records/s"),
                    {QStringLiteral("plain poll/read reader")});
    for (int run = 0; run < runs; ++run) {
        const double plain = plainReaderThroughput(ThroughputRecords);
        rate.add(loggerThroughput(ThroughputRecords), {plain});
    }
    met &= rate.report(QStringLiteral(">= 0.9"), rate.ratio() >= 0.9);

    struct Pace {
        double recordsPerSecond;
        int count;
        double target;
        bool watchHostStalls; // see the paced reception's
    };
    for (const Pace pace : {Pace{45, 300, 1.5, true}, Pace{4388, 13164, 1.2, false}}) {
        const QString at = QStringLiteral(" at %1 records/s").arg(pace.recordsPerSecond);
        Comparison cpu(QStringLiteral("talm-log CPU per record") + at, QStringLiteral("us"),
                       {QStringLiteral("QSerialPort reader alongside")});
        const UnstalledRuns kept(runs, [&] {
            const PacedCpu run = pacedCpu(pace.count, pace.recordsPerSecond, pace.watchHostStalls);
            if (run.hostStalled)
                return true;
            cpu.add(run.program * 1e6 / pace.count, {run.floor * 1e6 / pace.count});
            return false;
        });
        if (!kept.anyKept()) {
            kept.reportAllStalled(QStringLiteral("talm-log CPU per record") + at);
            met = false;
            continue;
        }
        met &= cpu.report(QStringLiteral("<= %1").arg(pace.target), cpu.ratio() <= pace.target);
        kept.reportLeftOut();
    }

    // Resident memory after a long flood at the line rate of 921,600 baud.
    const int seconds = options.fullFlood ? 600 : 60;
    constexpr double FloodRate = 4388;
    Figure memory(QStringLiteral("talm-log resident memory after %1 s at %2 records/s").arg(seconds).arg(FloodRate),
                  QStringLiteral("MB"));
    {
        InstrumentLine line;
        LoggerProcess talmLog(line);
        const int count = int(FloodRate * seconds);
        PacedWriter writer(line, count, FloodRate, false);
        writer.join();
        talmLog.waitForLogged(count);
        memory.add(talmLog.residentMegabytes());
    }
    met &= memory.report(QStringLiteral("< 20 MB"), memory.median() < 20);
    return met;
}

const bool registered =
    registerGroup({45, QStringLiteral("logger"),
                   QStringLiteral("talm-log: reception, CPU per record at 45 and 4,388 a second, memory after a flood "
                                  "(60 s; --full-flood: 10 minutes)"),
                   &measureLogger});

} // namespace
