#include "link/core/RecordFramer.h"

namespace link {

namespace {
constexpr QChar Return = QLatin1Char('\r');
}

int FixedRecordFramer::wanted() const
{
    return std::max(1, RecordLength - int(m_waiting.size()));
}

void FixedRecordFramer::take(const QString &characters)
{
    if (m_waiting.isEmpty())
        m_waiting = characters; // shared, not copied: the common case of one whole record
    else
        m_waiting += characters;
}

std::optional<FramedRecord> FixedRecordFramer::next()
{
    if (m_seeking) {
        // A record can start where a carriage return stands 20 characters on.
        const qsizetype end = m_waiting.indexOf(Return, RecordLength - 1);
        if (end < 0) {
            // Only the last 20 characters can still begin a record.
            if (m_waiting.size() > RecordLength - 1)
                m_waiting.remove(0, m_waiting.size() - (RecordLength - 1));
            return std::nullopt;
        }
        m_waiting.remove(0, end - (RecordLength - 1));
        m_seeking = false;
    }
    if (m_waiting.size() < RecordLength)
        return std::nullopt;
    FramedRecord record;
    if (m_waiting.size() == RecordLength) {
        record.received = std::exchange(m_waiting, QString());
    } else {
        record.received = m_waiting.left(RecordLength);
        m_waiting.remove(0, RecordLength);
    }
    record.reading = parseRecord(record.received);
    if (!record.reading) {
        // Resumes after the malformed record's first character, at the first place a record can start.
        m_waiting.prepend(QStringView(record.received).mid(1));
        m_seeking = true;
    }
    return record;
}

void FixedRecordFramer::clear()
{
    m_waiting.clear();
    m_seeking = false;
}

} // namespace link
