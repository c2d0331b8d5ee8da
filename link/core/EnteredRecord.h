#pragma once
// One record as the program entered it from the line, for whatever keeps or
// shows the run beside the sheet.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace link {

struct EnteredRecord {
    qint64 msecsSinceEpoch = 0;    // when it was entered
    int row = 0, col = 0;          // the cell written, guard cells included
    QString value;                 // as written into the cell: the shown reading, or "ERR"
    std::optional<double> number;  // the value as a number, when it is one (either decimal mark)
    QString unit;                  // empty for "ERR"
    QString counter;               // the counter as shown after the record
    QString received;              // the record's characters as they came
    bool isReading() const { return !unit.isNull(); }
};

} // namespace link
