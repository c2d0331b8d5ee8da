/*
 * Gathers log rows in memory and, by an injected monotonic clock, decides when they are handed to
 * the LogWriter and when the writer is synced. append adds each row and does both early when, at
 * the pace of the last two records, the next one would come after they fall due. service does what
 * is due, and msUntilDue tells the caller when to call it next. After finish, append and service
 * do nothing.
 */
#include "record/core/ReadingsLog.h"

#include <algorithm>

namespace record {

ReadingsLog::ReadingsLog(const QString &folder, const QDateTime &runStart, LogWriter::Mode mode,
                         std::function<qint64()> monotonicMs)
    : m_writer(folder, runStart, mode), m_now(std::move(monotonicMs))
{
}

void ReadingsLog::append(const link::EnteredRecord &record)
{
    if (m_finished)
        return;
    const qint64 now = m_now();
    if (!m_started) {
        m_started = true;
        m_writer.write({}); // the log is there from the first record on
    }
    if (m_pending.isEmpty())
        m_pendingSince = now;
    if (m_unsyncedSince < 0)
        m_unsyncedSince = now;
    appendRow(m_pending, record, m_time);
    // The next record, as far apart as the last two, would come after what
    // falls due: it is done now. The first record gives no pace yet.
    const std::optional<qint64> nextExpected =
        m_lastEntry ? std::optional<qint64>(now + (now - *m_lastEntry)) : std::nullopt;
    m_lastEntry = now;
    if (m_pending.size() >= BufferBytes || (nextExpected && *nextExpected >= m_pendingSince + WriteDelayMs))
        handOver();
    if (nextExpected && *nextExpected >= m_unsyncedSince + SyncDelayMs)
        sync();
}

void ReadingsLog::service()
{
    if (m_finished)
        return;
    const qint64 now = m_now();
    if (!m_pending.isEmpty() && now >= m_pendingSince + WriteDelayMs)
        handOver();
    if (m_unsyncedSince >= 0 && now >= m_unsyncedSince + SyncDelayMs)
        sync();
}

std::optional<qint64> ReadingsLog::msUntilDue() const
{
    std::optional<qint64> due;
    if (!m_pending.isEmpty())
        due = m_pendingSince + WriteDelayMs;
    if (m_unsyncedSince >= 0)
        due = due ? std::min(*due, m_unsyncedSince + SyncDelayMs) : m_unsyncedSince + SyncDelayMs;
    if (!due)
        return std::nullopt;
    return std::max<qint64>(0, *due - m_now());
}

void ReadingsLog::finish()
{
    if (m_finished)
        return;
    handOver();
    m_finished = true;
    m_writer.finish();
}

void ReadingsLog::sync()
{
    // Rows still in memory go to the writer first, so the sync covers every row entered so far.
    handOver();
    m_writer.sync();
    m_unsyncedSince = -1;
}

void ReadingsLog::handOver()
{
    if (m_pending.isEmpty())
        return;
    m_writer.write(m_pending);
    m_pending.clear();
    m_pendingSince = -1;
}

} // namespace record
