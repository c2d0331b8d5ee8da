/*
 * Drives readings through the program's real serial port into the sheet and times them, each
 * beside a floor of plain or bare readers of the same records. EntryClock hooks the reception's
 * recordEntered signal and notes when each numbered record first reaches the sheet. startReceiving
 * and stopReceiving bracket every measurement by clicking the form's test button, which opens and
 * then closes the port. The three measure functions feed the groups registered at the end:
 * reception (throughput, lost, doubled), paced (CPU and latency at two rates) and burst (1000
 * records at once).
 */
#include "bench/Reception.h"

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/Lines.h"
#include "forms/Form1.h"
#include "link/Reception.h"
#include "platform/core/SerialComm.h"
#include "sheet/SheetGrid.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace {

// One record per data cell, so a full run fills the data area, rows and columns counted from 1,
// exactly once.
constexpr int DataCells = sheet::LastDataRow * sheet::LastDataCol;

// When each record was entered into the sheet, as the program tells it.
class EntryClock : public QObject {
public:
    // Slots are indexed by record number 1..count, so slot 0 stays unused; an unset slot is the
    // default time_point.
    EntryClock(BenchSession &session, int count) : m_entered(std::size_t(count) + 1)
    {
        connect(&session.reception(), &Reception::recordEntered, this, [this](const link::EnteredRecord &record) {
            const int number = recordNumber(record.value);
            // Only the first entry of each number is timed; a repeat or an out-of-range number
            // leaves times and count untouched.
            if (number > 0 && number < int(m_entered.size()) && m_entered[number] == Clock::time_point()) {
                m_entered[number] = Clock::now();
                // Wake-up times are kept only after watchWakeUps has sized m_woken.
                if (!m_woken.empty())
                    m_woken[number] = m_lastWakeUp;
                ++m_enteredCount;
            }
        });
    }

    int enteredCount() const { return m_enteredCount; }
    const std::vector<Clock::time_point> &entered() const { return m_entered; }
    // For each record, when the program last woke for its port: a read
    // notice, or a timer (the end of the port's rest between reads, a frame).
    const std::vector<Clock::time_point> &woken() const { return m_woken; }

    void watchWakeUps()
    {
        // Filtering on the application sees every event, including the port's socket notices and
        // timers.
        qApp->installEventFilter(this);
        m_woken.resize(m_entered.size());
    }

    void waitForAll()
    {
        // Done when all count records have been entered; the second function reports progress as
        // the entered count.
        runUntil([this] { return m_enteredCount == int(m_entered.size()) - 1; },
                 [this] { return long(m_enteredCount); });
    }

private:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false passes every event on, so the filter only observes.
        if (event->type() == QEvent::SockAct || event->type() == QEvent::Timer)
            m_lastWakeUp = Clock::now();
        return false;
    }

    std::vector<Clock::time_point> m_entered;
    std::vector<Clock::time_point> m_woken;
    Clock::time_point m_lastWakeUp;
    int m_enteredCount = 0;
};

// An empty sheet, the cursor and the anchor on its first cell, the counter at 0,
// and the port opened on the device.
void startReceiving(BenchSession &session, const QString &device)
{
    // The sheet is emptied first so that throughput can later tell lost and doubled records apart
    // from old cells.
    session.fillDataArea(QString());
    Form1 &form = session.form();
    form.Text3->setText(QStringLiteral("0"));
    form.Comm1->setCommPort(device);
    // The test button toggles the port: clicked here it opens it, and stopReceiving clicks it
    // again only if it is still open.
    form.test->click();
    if (!form.Comm1->portOpen())
        throw std::runtime_error("the port did not open: " + session.ui().messages.join(u' ').toStdString());
}

void stopReceiving(BenchSession &session)
{
    if (session.form().Comm1->portOpen())
        session.form().test->click();
}

} // namespace

ThroughputRun measureThroughput(BenchSession &session, int count)
{
    EntryClock clock(session, count);
    {
        // The instrument lives in this scope so the port is closed before the process is torn
        // down.
        InstrumentProcess instrument(count);
        startReceiving(session, instrument.device());
        clock.waitForAll();
        stopReceiving(session);
    }

    // held[n] counts the cells that hold record n; e.g. record 7 in two cells gives held[7] == 2,
    // counted as doubled.
    std::vector<int> held(std::size_t(count) + 1);
    const sheet::SheetCells &cells = session.cells();
    for (int row = 1; row <= sheet::LastDataRow; ++row)
        for (int col = 1; col <= sheet::LastDataCol; ++col)
            if (const int number = recordNumber(cells.cell(row, col)); number > 0 && number <= count)
                ++held[std::size_t(number)];
    ThroughputRun run;
    for (int number = 1; number <= count; ++number) {
        run.lost += held[std::size_t(number)] == 0;
        run.doubled += held[std::size_t(number)] > 1;
    }
    const auto &entered = clock.entered();
    Clock::time_point first = Clock::time_point::max(), last = Clock::time_point::min();
    for (int number = 1; number <= count; ++number) {
        // Records never entered are skipped so they do not pull first or last to the default time.
        if (entered[std::size_t(number)] == Clock::time_point())
            continue;
        first = std::min(first, entered[std::size_t(number)]);
        last = std::max(last, entered[std::size_t(number)]);
    }
    const double seconds = std::chrono::duration<double>(last - first).count();
    // The rate counts intervals, not records: 5 entries spread over 2 s give (5 - 1) / 2 = 2
    // records/s; fewer than two entries, or no elapsed time, give 0.
    run.recordsPerSecond = clock.enteredCount() > 1 && seconds > 0 ? (clock.enteredCount() - 1) / seconds : 0;
    return run;
}

PacedRun measurePaced(BenchSession &session, int count, double recordsPerSecond, bool watchHostStalls)
{
    InstrumentLine line, floorLine;
    EntryClock clock(session, count);
    // The program reads line while the bare reader reads floorLine; the writer sends to both at
    // the same moments.
    startReceiving(session, line.slavePath());
    clock.watchWakeUps();
    BesideReader floor(floorLine.slavePath(), count,
                       watchHostStalls ? BesideReader::WakeUps::Noted : BesideReader::WakeUps::Unnoted);

    // CPU time is taken on this thread from before the first write, and read before writer.stop
    // and closing the port, so their cost is not counted.
    const double cpuBefore = threadCpuSeconds();
    PacedWriter writer({&line, &floorLine}, count, recordsPerSecond);
    clock.waitForAll();
    const double cpu = threadCpuSeconds() - cpuBefore;
    writer.stop();
    stopReceiving(session);

    // Every record must arrive, because the per-record loop below indexes all count slots.
    if (clock.enteredCount() != count)
        throw std::runtime_error("records were lost at a steady pace");
    PacedRun run;
    run.cpuSeconds = cpu;
    run.floorCpuSeconds = floor.cpuSeconds();
    run.hostStalled = floor.stalledByHost();
    for (std::size_t number = 1; number <= std::size_t(count); ++number) {
        run.total.push_back(msBetween(writer.written()[number], clock.entered()[number]));
        // Handling is the span from the last wake-up for the port, a read notice or a timer, to
        // the entry.
        run.handling.push_back(msBetween(clock.woken()[number], clock.entered()[number]));
    }
    return run;
}

double measureBurst(BenchSession &session, int count)
{
    InstrumentLine line;
    EntryClock clock(session, count);
    startReceiving(session, line.slavePath());
    {
        // A 50 ms pause lets the freshly opened port settle before anything is timed.
        QEventLoop settle; // the port settled, the program idle
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const QByteArray burst = instrumentRecords(1, count);
    Clock::time_point written;
    std::atomic<bool> stop{false};
    // send returns when the burst was written; join makes that time readable here.
    std::thread writer([&] { written = line.send(burst, &stop); });
    clock.waitForAll();
    // The writer is stopped only once every record is in.
    stop = true;
    writer.join();
    stopReceiving(session);
    if (clock.enteredCount() != count)
        throw std::runtime_error("records of a burst were lost");
    // Timed to the entry of the highest-numbered record, count.
    return msBetween(written, clock.entered()[std::size_t(count)]);
}

namespace {

bool measureReception(const BenchOptions &options)
{
    const int runs = options.runsOr(5);
    BenchSession session;
    bool met = true;

    Comparison rate(QStringLiteral("Reception, as fast as written"), QStringLiteral("records/s"),
                    {QStringLiteral("plain poll/read reader"), QStringLiteral("bare QSerialPort reader")});
    Figure wrong(QStringLiteral("Reception, records lost or doubled"), QStringLiteral("records"));
    for (int run = 0; run < runs; ++run) {
        // The two floors run just before the program in each run, under the same machine
        // conditions.
        const double plain = plainReaderThroughput(DataCells);
        const double bare = bareSerialPortThroughput(DataCells);
        const ThroughputRun result = measureThroughput(session, DataCells);
        rate.add(result.recordsPerSecond, {plain, bare});
        wrong.add(result.lost + result.doubled);
    }
    // The program passes at half the floors' rate or better; any lost or doubled record in any run
    // fails.
    met &= rate.report(QStringLiteral(">= 0.5"), rate.ratio() >= 0.5);
    met &= wrong.report(QStringLiteral("0"), wrong.largest() == 0);
    return met;
}

bool measurePacedReception(const BenchOptions &options)
{
    const int runs = options.runsOr(5);
    BenchSession session;
    bool met = true;

    // The line rates of 9600 and 921,600 baud: 45 and 4,388 records a second.
    struct Pace {
        double recordsPerSecond;
        int count;
        double target; // the CPU ratio to the bare reader
        // Only at 45 a second, where the lines rest between records, were host
        // stalls seen: a run they hit reads a ratio near 1 (see
        // BesideReader::stalledByHost). Such a run is left out and run again,
        // at most as many times as there are runs.
        bool watchHostStalls;
    };
    // 300 records at 45/s last about 6.7 s; 13,164 at 4,388/s last 3 s.
    for (const Pace pace : {Pace{45, 300, 3, true}, Pace{4388, 13164, 2, false}}) {
        const QString at = QStringLiteral(" at %1 records/s").arg(pace.recordsPerSecond);
        Comparison cpu(QStringLiteral("CPU per record") + at, QStringLiteral("us"),
                       {QStringLiteral("QSerialPort reader alongside")});
        Figure median(QStringLiteral("Latency") + at + QStringLiteral(", median"), QStringLiteral("ms"));
        Figure p99(QStringLiteral("Latency") + at + QStringLiteral(", 99th pct"), QStringLiteral("ms"));
        Figure handlingP99(QStringLiteral("  of it handling, 99th pct"), QStringLiteral("ms"));
        const UnstalledRuns kept(runs, [&] {
            // Returning true marks a run the host stalled, which UnstalledRuns leaves out.
            const PacedRun paced = measurePaced(session, pace.count, pace.recordsPerSecond, pace.watchHostStalls);
            if (paced.hostStalled)
                return true;
            // In microseconds per record: 0.03 s of CPU over 300 records is 100 us.
            cpu.add(paced.cpuSeconds * 1e6 / pace.count, {paced.floorCpuSeconds * 1e6 / pace.count});
            Figure total{QString(), QString()}, handling{QString(), QString()};
            for (std::size_t record = 0; record < paced.total.size(); ++record) {
                total.add(paced.total[record]);
                handling.add(paced.handling[record]);
            }
            // Each run gives its median and 99th percentile over its records; the figures then
            // collect one value per run.
            median.add(total.median());
            p99.add(total.percentile(99));
            handlingP99.add(handling.percentile(99));
            return false;
        });
        // With every run stalled there is no ratio to judge, so the pace fails.
        if (!kept.anyKept()) {
            kept.reportAllStalled(QStringLiteral("CPU per record") + at);
            met = false;
            continue;
        }
        met &= cpu.report(QStringLiteral("<= %1").arg(pace.target), cpu.ratio() <= pace.target);
        kept.reportLeftOut();
        median.report();
        if (pace.recordsPerSecond < 100)
            met &= p99.report(QStringLiteral("<= 2 ms"), p99.median() <= 2);
        else
            p99.report();
        handlingP99.report();
    }
    return met;
}

bool measureBursts(const BenchOptions &options)
{
    const int runs = options.runsOr(5);
    BenchSession session;

    Comparison burst(QStringLiteral("Burst of 1000 records, write to entered"), QStringLiteral("ms"),
                     {QStringLiteral("plain poll/read reader")});
    for (int run = 0; run < runs; ++run) {
        // The plain reader's burst time is taken afresh in each run as that run's floor.
        const double floor = plainReaderBurstMs(1000);
        burst.add(measureBurst(session, 1000), {floor});
    }
    return burst.report(QStringLiteral("<= 5 ms"), burst.program() <= 5, false);
}

const bool registered =
    registerGroup({20, QStringLiteral("reception"), QStringLiteral("readings as fast as written, beside plain readers"),
                   &measureReception})
    && registerGroup({21, QStringLiteral("paced"),
                      QStringLiteral("CPU and latency of readings at 45 and 4,388 a second"), &measurePacedReception})
    && registerGroup({22, QStringLiteral("burst"), QStringLiteral("a burst of 1,000 readings"), &measureBursts});

} // namespace
