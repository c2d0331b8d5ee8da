/*
 * Holds the start of the next record carried after a malformed one; missing() and complete() read
 * it, resync() sets it.
 */
#include "link/core/RecordStream.h"

#include "link/core/ReadingRecord.h"

namespace link {

int RecordStream::missing() const
{
    return RecordLength - int(m_carry.size());
}

QString RecordStream::complete(const QString &rest)
{
    QString record = m_carry + rest;
    m_carry.clear();
    return record;
}

bool RecordStream::resync(const QString &malformed)
{
    const qsizetype lastReturn = malformed.lastIndexOf(QLatin1Char('\r'));
    // For "AB\rCDE", "CDE" is carried.
    m_carry = lastReturn < 0 ? QString() : malformed.mid(lastReturn + 1);
    return lastReturn >= 0;
}

void RecordStream::clear()
{
    m_carry.clear();
}

} // namespace link
