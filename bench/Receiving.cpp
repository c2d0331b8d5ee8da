/*
 * Runs the program's own reception in a bench session and times it: records from an instrument
 * process at full speed, records at a steady pace beside a bare reader, a single burst, and a
 * backlog held behind the first record. Each measure makes an EntryClock before startReceiving, so
 * every recordEntered is caught and filed by the record number in its value. It then waits for all
 * records and closes the port with stopReceiving before it checks that none were lost.
 */
#include "bench/Receiving.h"

#include "app/Program.h"
#include "bench/BenchSession.h"
#include "bench/Floors.h"
#include "bench/Lines.h"
#include "forms/Form1.h"
#include "link/Reception.h"
#include "link/core/Acquisition.h"
#include "platform/core/SerialComm.h"
#include "sheet/SheetGrid.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

// When each record was entered into the sheet, as the program tells it.
class EntryClock : public QObject {
public:
    // Sized count + 1 so that a record's number indexes it directly; slot 0 is unused, and a
    // default time_point marks a record not yet entered.
    EntryClock(BenchSession &session, int count) : m_entered(std::size_t(count) + 1)
    {
        connect(&session.program().acquisition(), &Acquisition::recordEntered, this, [this](const link::EnteredRecord &record) {
            const int number = recordNumber(record.value);
            // Only the first entry of each number in 1..count is timed and counted, so repeated or
            // foreign values change nothing.
            if (number > 0 && number < int(m_entered.size()) && m_entered[number] == Clock::time_point()) {
                m_entered[number] = Clock::now();
                // woken is sized only by watchWakeUps, and from then on it takes the wake-up last
                // seen before this entry.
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
        // Installed on the application, the filter sees the socket-activity and timer events of
        // every object; it returns false, so they are still delivered.
        qApp->installEventFilter(this);
        m_woken.resize(m_entered.size());
    }

    void waitForAll()
    {
        runUntil([this] { return m_enteredCount == int(m_entered.size()) - 1; },
                 [this] { return long(m_enteredCount); });
    }

private:
    bool eventFilter(QObject *, QEvent *event) override
    {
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
    // The click on test opens the port here, and stopReceiving clicks it again only while the port
    // is open.
    session.fillDataArea(QString());
    Form1 &form = session.form();
    form.Text3->setText(QStringLiteral("0"));
    form.Comm1->setCommPort(device);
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
    // The clock is connected before the instrument starts, so no early record goes unseen, and the
    // instrument is gone before the sheet is counted.
    EntryClock clock(session, count);
    {
        InstrumentProcess instrument(count);
        startReceiving(session, instrument.device());
        clock.waitForAll();
        stopReceiving(session);
    }

    // held counts, for each record number, the data cells holding it: with count 3 and cells
    // holding 1, 1 and 3, record 2 is lost and record 1 doubled.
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
        if (entered[std::size_t(number)] == Clock::time_point())
            continue;
        first = std::min(first, entered[std::size_t(number)]);
        last = std::max(last, entered[std::size_t(number)]);
    }
    const double seconds = std::chrono::duration<double>(last - first).count();
    // n entries span n - 1 gaps, so 1,001 entries over 0.5 s give 2,000 records/s; fewer than two
    // entries, or no time between them, give 0.
    run.recordsPerSecond = clock.enteredCount() > 1 && seconds > 0 ? (clock.enteredCount() - 1) / seconds : 0;
    return run;
}

PacedRun measurePaced(BenchSession &session, int count, double recordsPerSecond, bool watchHostStalls,
                      const std::function<void()> &ready)
{
    // One writer sends the same records at the same moments to both lines, the program's line and
    // the bare reader's floorLine.
    InstrumentLine line, floorLine;
    EntryClock clock(session, count);
    startReceiving(session, line.slavePath());
    if (ready)
        ready();
    clock.watchWakeUps();
    BesideReader floor(floorLine.slavePath(), count,
                       watchHostStalls ? BesideReader::WakeUps::Noted : BesideReader::WakeUps::Unnoted);

    const double cpuBefore = threadCpuSeconds();
    PacedWriter writer({&line, &floorLine}, count, recordsPerSecond);
    clock.waitForAll();
    // The CPU is this thread's time spent across the writing and the entering of every record.
    const double cpu = threadCpuSeconds() - cpuBefore;
    writer.stop();
    stopReceiving(session);

    if (clock.enteredCount() != count)
        throw std::runtime_error("records were lost at a steady pace");
    PacedRun run;
    run.cpuSeconds = cpu;
    run.floorCpuSeconds = floor.cpuSeconds();
    run.hostStalled = floor.stalledByHost();
    // total runs from a record's writing to its entry; handling runs from the program's last
    // wake-up before the entry to the entry.
    for (std::size_t number = 1; number <= std::size_t(count); ++number) {
        run.total.push_back(msBetween(writer.written()[number], clock.entered()[number]));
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
        // A 50 ms wait before writing, so the burst meets an idle program.
        QEventLoop settle; // the port settled, the program idle
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const QByteArray burst = instrumentRecords(1, count);
    Clock::time_point written;
    std::atomic<bool> stop{false};
    // The whole burst goes out in one send on its own thread; the figure runs from what that send
    // returns to the last record's entry.
    std::thread writer([&] { written = line.send(burst, &stop); });
    clock.waitForAll();
    stop = true;
    writer.join();
    stopReceiving(session);
    if (clock.enteredCount() != count)
        throw std::runtime_error("records of a burst were lost");
    return msBetween(written, clock.entered()[std::size_t(count)]);
}

BacklogRun measureBacklog(BenchSession &session, int count)
{
    InstrumentLine line;
    EntryClock clock(session, count);
    startReceiving(session, line.slavePath());
    // The first record's handler runs an event loop, as one that waits on a
    // person does: the rest is read into the port meanwhile, and waits there,
    // up to the 1 MiB its buffer holds, when the handler returns.
    const int backlogBytes = (count - 1) * RecordBytes;
    QObject holder;
    // holder is the connection's context, so the connection ends when holder goes out of scope.
    QObject::connect(&session.program().acquisition(), &Acquisition::recordEntered, &holder,
                     [&](const link::EnteredRecord &record) {
                         if (recordNumber(record.value) != 1)
                             return;
                         QEventLoop reading;
                         QTimer look;
                         QObject::connect(&look, &QTimer::timeout, &reading, [&] {
                             // Checked every 1 ms; the 20 s single shot ends the nested loop even
                             // if the buffer never holds the whole backlog.
                             if (session.form().Comm1->inBufferCount() >= backlogBytes)
                                 reading.quit();
                         });
                         look.start(1);
                         QTimer::singleShot(20000, &reading, &QEventLoop::quit);
                         reading.exec();
                     });
    const QByteArray backlog = instrumentRecords(1, count);
    std::atomic<bool> stop{false};
    std::thread writer([&] { line.send(backlog, &stop); });

    // A timer of no interval runs once at every turn of the event loop: the
    // gaps between its runs are the times the main thread was held.
    BacklogRun run;
    Clock::time_point lastTurn;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        // Counted once the backlog is being taken, after the first record.
        const int waiting = session.form().Comm1->inBufferCount();
        // A gap counts only once a previous turn exists and the first record has been entered; the
        // largest buffer fill is kept on every turn.
        if (lastTurn != Clock::time_point() && clock.enteredCount() > 1)
            run.longestHoldMs = std::max(run.longestHoldMs, msBetween(lastTurn, now));
        run.largestBacklogBytes = std::max(run.largestBacklogBytes, waiting);
        lastTurn = now;
    });
    turns.start();
    clock.waitForAll();
    turns.stop();
    stop = true;
    writer.join();
    stopReceiving(session);
    if (clock.enteredCount() != count)
        throw std::runtime_error("records of a backlog were lost");
    return run;
}
