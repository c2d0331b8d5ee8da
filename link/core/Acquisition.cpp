/*
 * Turns bytes from the port into entries in the sheet. At each receive event the framer is fed
 * from the port's buffer, and each framed record is written into the current cell with the live
 * decimal mark and counter. The cursor then advances by the line-feed options. Options are held
 * here and announced only on change, so controls can bind to them both ways without looping. A
 * port failure clears the framer and, when reopening is on, arms an alarm that retries the device
 * until it returns or the wait is stopped.
 */
#include "link/core/Acquisition.h"

#include "link/core/ReadingRecord.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialComm.h"
#include "platform/core/TextForms.h"
#include "sheet/core/SheetCells.h"

#include <QMetaMethod>
#include <utility>

using namespace link;

namespace {
bool inGuard(const sheet::SheetCells &cells)
{
    // A cursor in either the guard column or the guard row counts.
    return cells.col() == sheet::GuardCol || cells.row() == sheet::GuardRow;
}

// Sets an option and tells of the change, once.
template <typename T, typename Signal>
void change(Acquisition *model, T &option, const T &value, Signal signal)
{
    // This early return is what ends the back-and-forth between a control and the option it shows.
    if (option == value)
        return;
    option = value;
    emit(model->*signal)(value);
}
} // namespace

Acquisition::Acquisition(sheet::SheetCells &cells, SerialComm &port, timing::Clock &clock, QObject *parent)
    : QObject(parent), m_cells(cells), m_port(port), m_clock(clock),
      m_framer(std::make_unique<FixedRecordFramer>()), m_watch(clock.makeAlarm([this] { lookForDevice(); }))
{
    connect(&m_port, &SerialComm::OnComm, this, &Acquisition::onComm);
    // Sets the port's receive threshold to what the first record needs.
    startNewStream();
}

Acquisition::~Acquisition() = default;

void Acquisition::setDecimalPeriod(bool period)
{
    change(this, m_decimalPeriod, period, &Acquisition::decimalPeriodChanged);
}

void Acquisition::setDirection(Direction direction)
{
    change(this, m_direction, direction, &Acquisition::directionChanged);
}

void Acquisition::setCountText(const QString &text)
{
    change(this, m_countText, text, &Acquisition::countTextChanged);
}

void Acquisition::setAnchorRowText(const QString &text)
{
    change(this, m_anchorRowText, text, &Acquisition::anchorRowTextChanged);
}

void Acquisition::setAnchorColText(const QString &text)
{
    change(this, m_anchorColText, text, &Acquisition::anchorColTextChanged);
}

void Acquisition::setCounterText(const QString &text)
{
    change(this, m_counterText, text, &Acquisition::counterTextChanged);
}

void Acquisition::setReopenWhenDeviceReturns(bool reopen)
{
    change(this, m_reopen, reopen, &Acquisition::reopenWhenDeviceReturnsChanged);
}

void Acquisition::setFramer(std::unique_ptr<RecordFramer> framer)
{
    m_framer = std::move(framer);
    // A new framer starts from an empty stream, and the threshold follows what that framer wants.
    startNewStream();
}

bool Acquisition::isOpen() const
{
    return m_port.portOpen();
}

void Acquisition::open()
{
    // An explicit open ends any wait for a lost device.
    stopWaiting();
    if (m_port.portOpen())
        return;
    // A part-record carried from before belongs to no record that will arrive.
    startNewStream();
    m_port.setPortOpen(true);
    emit opened();
}

void Acquisition::close()
{
    stopWaiting();
    // Cleared even when already closed, so no part-record outlives a close.
    startNewStream();
    if (!m_port.portOpen())
        return;
    m_port.setPortOpen(false);
    emit closed();
}

bool Acquisition::waitingForDevice() const
{
    return m_watch->isActive();
}

void Acquisition::stopWaiting()
{
    const bool waiting = m_watch->isActive();
    m_watch->stop();
    if (waiting)
        emit waitingForDeviceEnds();
}

Advance Acquisition::advance()
{
    return advanceCell(m_cells, m_direction,
                       m_direction == Direction::Longitudinal ? m_anchorRowText : m_anchorColText, m_countText);
}

void Acquisition::onComm()
{
    switch (m_port.commEvent()) {
    case SerialComm::comEvReceive: takeRecords(); break;
    case SerialComm::comEvPortFailed: onPortFailed(); break;
    default: break;
    }
}

void Acquisition::takeRecords()
{
    const qint64 start = m_clock.monotonicNs();
    bool full = false;
    for (;;) {
        if (auto record = m_framer->next()) {
            // enter runs before the test of full, so every framed record is entered even after the
            // guard was reached.
            full = enter(*record) || full;
            continue;
        }
        // More is taken from the port within the budget, and not past a first arrival in the guard.
        if (full || m_port.inBufferCount() < m_framer->wanted() || m_clock.monotonicNs() - start >= TakingBudgetNs)
            break;
        // Reads exactly the count the framer asks for.
        m_port.setInputLen(m_framer->wanted());
        m_framer->take(m_port.input());
    }
    // The next event comes when the rest of a record has arrived.
    m_port.setRThreshold(m_framer->wanted());
    emit recordsTaken();
}

bool Acquisition::enter(const FramedRecord &record)
{
    // The cursor has left the cell the last warning was about, so the next arrival is news.
    const std::pair<int, int> from(m_cells.col(), m_cells.row());
    // Example: a warning was given with the cursor at column 3 in the guard row; the operator
    // moves it to column 3, row 12, outside the guard, so the mark is cleared and the next arrival
    // in the guard warns again.
    if (m_warnedAt && from != *m_warnedAt && !inGuard(m_cells))
        m_warnedAt.reset();

    EnteredRecord entered;
    entered.received = record.received;
    if (record.reading) {
        entered.value = shownValue(record.reading->value, m_decimalPeriod);
        entered.unit = record.reading->unit;
        // Only readings advance the counter; an ERR entry leaves it unchanged and emits no change.
        m_counterText = nextCount(m_counterText);
    } else {
        entered.value = QStringLiteral("ERR");
    }
    m_cells.setText(entered.value);
    if (record.reading)
        emit counterTextChanged(m_counterText);
    // The timestamp, position and parsed number are worked out only when some slot listens.
    if (isSignalConnected(QMetaMethod::fromSignal(&Acquisition::recordEntered))) {
        entered.msecsSinceEpoch = m_clock.msecsSinceEpoch();
        // Read before advance, so the row and column name the cell just written.
        entered.row = m_cells.row();
        entered.col = m_cells.col();
        if (record.reading)
            entered.number = textforms::parseReading(entered.value);
        entered.counter = m_counterText;
        emit recordEntered(entered);
    }
    // A move clears the warning mark, and this record neither warns nor stops the taking.
    if (advance() == Advance::Moved) {
        m_warnedAt.reset();
        return false;
    }
    // Staying put warns only the first time at a spot; true makes takeRecords stop taking more
    // from the port.
    const bool news = !m_warnedAt;
    m_warnedAt = std::pair<int, int>(m_cells.col(), m_cells.row());
    if (news)
        emit sheetFull();
    return news;
}

void Acquisition::startNewStream()
{
    m_framer->clear();
    m_port.setRThreshold(m_framer->wanted());
}

void Acquisition::onPortFailed()
{
    startNewStream();
    const CommError failure = *m_port.failure();
    // Waiting already while the loss is told, so listeners can say so.
    if (m_reopen)
        m_watch->start(WatchIntervalMs);
    // closed comes before lost, so listeners reset their state before they report the loss.
    emit closed();
    emit lost(failure);
    if (m_reopen)
        emit waitingForDeviceBegins();
}

void Acquisition::lookForDevice()
{
    // Rearmed first, so each early return below keeps the watch going.
    m_watch->start(WatchIntervalMs);
    if (!m_port.deviceReturned())
        return;
    try {
        m_port.setPortOpen(true);
    } catch (const CommError &) {
        return; // not ready yet (rights are often set a moment after the device appears)
    }
    // Stopped only once the port is open, so waitingForDevice is false when opened and reopened go
    // out.
    m_watch->stop();
    startNewStream();
    emit opened();
    emit reopened();
}
