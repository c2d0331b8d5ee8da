#include "bench/Reception.h"

#include "bench/BenchSession.h"
#include "forms/Form1.h"
#include "platform/SerialComm.h"
#include "sheet/SheetGrid.h"
#include "tools/PseudoTerminal.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// No record entered for this long (the first one included) ends a measure.
constexpr int StallMs = 3000;

// The instrument's values count the records: "+00.001" is record 1.
QString recordValue(int number)
{
    return QStringLiteral("+%1.%2").arg(number / 1000, 2, 10, QLatin1Char('0')).arg(number % 1000, 3, 10,
                                                                                  QLatin1Char('0'));
}

// 0 for a text that is no record's value.
int recordNumber(const QString &value)
{
    if (value.size() != 7 || value[0] != u'+' || value[3] != u'.')
        return 0;
    bool whole = false, fraction = false;
    const int number = value.mid(1, 2).toInt(&whole) * 1000 + value.mid(4, 3).toInt(&fraction);
    return whole && fraction ? number : 0;
}

// When each record's value first showed in a cell of the sheet.
class EntryClock : public QObject {
public:
    EntryClock(BenchSession &session, int count) : m_cells(session.cells()), m_entered(std::size_t(count) + 1)
    {
        connect(session.grid().model(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &, const QList<int> &roles) {
                    if (roles.contains(Qt::DisplayRole))
                        noteCell(topLeft.row() + 1, topLeft.column() + 1);
                });
    }

    int enteredCount() const { return m_enteredCount; }
    const std::vector<Clock::time_point> &entered() const { return m_entered; }
    // For each record, when the read notification that brought it was handled.
    const std::vector<Clock::time_point> &woken() const { return m_woken; }

    // Watches the open port's read notifications.
    void watchWakeUps(SerialComm &comm)
    {
        for (QSocketNotifier *notifier : comm.findChildren<QSocketNotifier *>())
            if (notifier->type() == QSocketNotifier::Read)
                notifier->installEventFilter(this);
        m_woken.resize(m_entered.size());
    }

    // Runs the event loop until every record is in, or none has come for a while:
    // what has not come by then is lost.
    void waitForAll()
    {
        QEventLoop loop;
        QTimer poll;
        int enteredBefore = -1;
        QDeadlineTimer stalled;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (m_enteredCount != enteredBefore) {
                enteredBefore = m_enteredCount;
                stalled.setRemainingTime(StallMs);
            }
            if (m_enteredCount == int(m_entered.size()) - 1 || stalled.hasExpired())
                loop.quit();
        });
        poll.start(20);
        loop.exec();
    }

private:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct)
            m_lastWakeUp = Clock::now();
        return false;
    }

    void noteCell(int row, int col)
    {
        const int number = recordNumber(m_cells.cell(row, col));
        if (number > 0 && number < int(m_entered.size()) && m_entered[number] == Clock::time_point()) {
            m_entered[number] = Clock::now();
            if (!m_woken.empty())
                m_woken[number] = m_lastWakeUp;
            ++m_enteredCount;
        }
    }

    const sheet::SheetCells &m_cells;
    std::vector<Clock::time_point> m_entered;
    std::vector<Clock::time_point> m_woken;
    Clock::time_point m_lastWakeUp;
    int m_enteredCount = 0;
};

// An empty sheet, the cursor and the anchor on its first cell, the counter at 0,
// and the port opened on the device.
void startReceiving(BenchSession &session, const QString &device)
{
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

// The line the benchmark writes as the instrument.
class InstrumentLine {
public:
    InstrumentLine()
    {
        if (!m_line.isValid())
            throw std::runtime_error("no pseudo-terminal");
    }

    QString slavePath() const { return m_line.slavePath(); }

    // The moment just before the record was written, all of it in one write.
    // A record the line refused never reaches a cell, and shows as lost.
    Clock::time_point send(const QByteArray &record)
    {
        const Clock::time_point now = Clock::now();
        [[maybe_unused]] const ssize_t written = ::write(m_line.master(), record.constData(), size_t(record.size()));
        return now;
    }

private:
    PseudoTerminal m_line;
};

QByteArray instrumentRecord(int number)
{
    return (QStringLiteral("DCV   ") + recordValue(number) + QStringLiteral(" V     \r")).toLatin1();
}

} // namespace

ThroughputRun measureThroughput(BenchSession &session, int count)
{
    QProcess instrument;
    instrument.start(QStringLiteral(TALM_INSTRUMENT),
                     {QStringLiteral("--count"), QString::number(count), QStringLiteral("--rate"), QStringLiteral("0")});
    if (!instrument.waitForReadyRead(5000))
        throw std::runtime_error("the simulated instrument did not start");
    const QString device = QString::fromLocal8Bit(instrument.readLine()).trimmed();

    EntryClock clock(session, count);
    startReceiving(session, device);
    clock.waitForAll();
    stopReceiving(session);
    instrument.write("stop\n");
    instrument.closeWriteChannel();
    if (!instrument.waitForFinished(5000))
        instrument.kill();

    std::vector<int> held(std::size_t(count) + 1);
    const sheet::SheetCells &cells = session.cells();
    for (int row = 1; row <= sheet::LastDataRow; ++row)
        for (int col = 1; col <= sheet::LastDataCol; ++col)
            if (const int number = recordNumber(cells.cell(row, col)); number > 0 && number <= count)
                ++held[std::size_t(number)];
    ThroughputRun run;
    for (int number = 1; number <= count; ++number) {
        run.lost += held[std::size_t(number)] == 0;
        run.doubled += std::max(0, held[std::size_t(number)] - 1);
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
    run.recordsPerSecond = clock.enteredCount() > 1 && seconds > 0 ? (clock.enteredCount() - 1) / seconds : 0;
    return run;
}

Latencies measureLatencies(BenchSession &session, int count, double recordsPerSecond)
{
    InstrumentLine line;
    EntryClock clock(session, count);
    startReceiving(session, line.slavePath());
    clock.watchWakeUps(*session.form().Comm1);

    std::vector<Clock::time_point> written(std::size_t(count) + 1);
    std::thread writer([&] {
        const auto interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / recordsPerSecond));
        Clock::time_point due = Clock::now() + std::chrono::milliseconds(100);
        for (int number = 1; number <= count; ++number) {
            std::this_thread::sleep_until(due);
            written[std::size_t(number)] = line.send(instrumentRecord(number));
            due += interval;
        }
    });
    clock.waitForAll();
    writer.join();
    stopReceiving(session);

    if (clock.enteredCount() != count)
        throw std::runtime_error("records were lost at the slow pace");
    const auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    Latencies latencies;
    for (std::size_t number = 1; number <= std::size_t(count); ++number) {
        latencies.total.push_back(ms(written[number], clock.entered()[number]));
        latencies.handling.push_back(ms(clock.woken()[number], clock.entered()[number]));
    }
    return latencies;
}
