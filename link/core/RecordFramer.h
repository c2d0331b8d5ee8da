#pragma once
// Cuts the characters received into records. The model hands a framer what
// the port received, as many characters as it asks for, and takes the records
// it has found; a format of another shape brings a framer of its own.

#include "link/core/ReadingRecord.h"

#include <QString>
#include <optional>

namespace link {

struct FramedRecord {
    QString received;               // the record's characters as they came
    std::optional<Reading> reading; // nullopt: malformed, entered as "ERR"
};

class RecordFramer {
public:
    virtual ~RecordFramer() = default;
    // Characters to hand over before next() can find more: at least one.
    virtual int wanted() const = 0;
    virtual void take(const QString &characters) = 0;
    // The next record found among what was handed over.
    virtual std::optional<FramedRecord> next() = 0;
    // Forgets what was handed over: the next characters start a new stream.
    virtual void clear() = 0;
};

// The instrument's fixed 21-character records. A malformed one (no carriage
// return as its 21st character) is one "ERR"; reading then resumes at the
// first place after its start where a record ending in a carriage return can
// begin, waiting for more characters while it cannot tell yet. So a bad
// record never costs the good ones that follow it.
class FixedRecordFramer final : public RecordFramer {
public:
    int wanted() const override;
    void take(const QString &characters) override;
    std::optional<FramedRecord> next() override;
    void clear() override;

private:
    QString m_waiting;
    bool m_seeking = false; // after a malformed record, until a record's start is found
};

} // namespace link
