#pragma once
// Cuts the received characters into records. After a malformed record that
// shows where the next one begins, it carries that record's first characters.

#include <QString>

namespace link {

class RecordStream {
public:
    // Characters still to be read to complete the next record.
    int missing() const;

    // The next record: the characters carried, then rest (missing() of them).
    QString complete(const QString &rest);

    // After a malformed record: when it holds a carriage return, the next record
    // starts right after the last one, and what follows it is carried. Otherwise
    // nothing is carried and the result is false: the characters waiting on the
    // line belong to no record that can be found, and are to be discarded.
    bool resync(const QString &malformed);

    void clear();

private:
    QString m_carry;
};

} // namespace link
