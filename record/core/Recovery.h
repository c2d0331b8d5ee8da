#pragma once
// After a crash: what the log of a run that ended without a clean end holds,
// and the question put to the operator. The runs themselves are found by
// their marks (record/core/CrashMark).

#include <QHash>
#include <QString>

#include <optional>

namespace record {

// A cell of the sheet as the log names it.
struct LoggedCell {
    int row = 0, col = 0;
    friend bool operator==(LoggedCell a, LoggedCell b) { return a.row == b.row && a.col == b.col; }
};
inline size_t qHash(LoggedCell cell, size_t seed = 0)
{
    return qHashMulti(seed, cell.row, cell.col);
}

// What a run's log holds, as the sheet had it: the last value of each cell
// written, and the last record.
struct LoggedRun {
    int readings = 0; // rows that are readings, not "ERR"
    int records = 0;
    QHash<LoggedCell, QString> cells;
    int lastRow = 0, lastCol = 0;
    QString lastCounter;
    QString lastTime; // as logged
};

// Rows that are not whole (the last one, cut short by the crash) or not the
// log's seven columns with a cell of the sheet are skipped, and so are the
// log-only rows, which name row and column 0. nullopt when the
// file cannot be read.
std::optional<LoggedRun> readLog(const QString &path);

// "The last run ended without Exit at about 09:30:05 on 2026-12-13 and left
// 12 readings in its log. Put them back into the sheet? ..."
QString recoveryQuestion(const LoggedRun &run, const QString &logPath);

} // namespace record
