#pragma once
// The readings log of a run: rows are gathered in memory and handed to the
// writer at most 50 ms after entry (sooner when 64 KiB wait); what was written
// is forced to disk at most a second after entry. At a steady pace both are
// done with a record, before they fall due, so that the program is not woken
// between records only for the log.

#include "link/core/EnteredRecord.h"
#include "record/core/LogFormat.h"
#include "record/core/LogWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace record {

class ReadingsLog {
public:
    static constexpr qint64 WriteDelayMs = 50;
    static constexpr qint64 SyncDelayMs = 1000;
    static constexpr int BufferBytes = 64 * 1024;

    // monotonicMs: a clock in milliseconds that never goes back.
    ReadingsLog(const QString &folder, const QDateTime &runStart, LogWriter::Mode mode,
                std::function<qint64()> monotonicMs);

    void append(const link::EnteredRecord &record);
    // Hands over and syncs what is due now.
    void service();
    // Until service() has something to do; nullopt while nothing waits.
    std::optional<qint64> msUntilDue() const;
    // Ends the run cleanly. Nothing is logged afterwards.
    void finish();

    LogWriter &writer() { return m_writer; }

private:
    void handOver();
    void sync();

    LogWriter m_writer;
    std::function<qint64()> m_now;
    TimeText m_time;
    QByteArray m_pending;
    qint64 m_pendingSince = -1;  // entry of the oldest row not handed over
    qint64 m_unsyncedSince = -1; // entry of the oldest row not synced
    std::optional<qint64> m_lastEntry;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace record
