/*
 * Turns characters from the port into framed records through a LineFramer. take() gathers the
 * finished lines in m_done, and next() hands them out one at a time, parsing each with parseLine.
 * Unstable lines go to the unsettled callback, and lines without the label are skipped.
 */
#include "link/core/LineRecordFramer.h"

namespace link {

LineRecordFramer::LineRecordFramer(const LineFormat &format, Unsettled unsettled)
    : m_format(format), m_unsettled(std::move(unsettled)), m_lines(format.end)
{
}

void LineRecordFramer::take(const QString &characters)
{
    // Finished lines are dropped only once next() has consumed them all, so lines not yet read
    // survive further input.
    if (m_next == m_done.size()) {
        m_done.clear();
        m_next = 0;
    }
    m_lines.feed(characters, m_done);
}

std::optional<FramedRecord> LineRecordFramer::next()
{
    while (m_next < m_done.size()) {
        const LineRecord &line = m_done[m_next++];
        FramedRecord record;
        record.received = line.text;
        // An overlong line is returned without a reading, like a line with no number.
        if (line.overlong)
            return record;
        const LineReading found = parseLine(line.text, m_format);
        switch (found.kind) {
        case LineReading::Reading:
            record.reading = Reading{found.value, found.unit};
            return record;
        case LineReading::Error:
            return record;
        case LineReading::Unstable:
            if (m_unsettled)
                m_unsettled(line.text, Reading{found.value, found.unit});
            // Not a record: the loop goes on to the next finished line.
            break;
        case LineReading::Other:
            break;
        }
    }
    return std::nullopt;
}

void LineRecordFramer::clear()
{
    m_lines.clear();
    m_done.clear();
    m_next = 0;
}

} // namespace link
