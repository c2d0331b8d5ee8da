#pragma once
// After a crash: the logs whose runs ended without a clean end, what each
// left, and the question put to the operator.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace record {

// What a run's log holds, as the sheet had it: the last value of each cell
// written, and the last record.
struct LoggedRun {
    int readings = 0; // rows that are readings, not "ERR"
    int records = 0;
    QHash<qint64, QString> cells; // by row * 1000 + column
    int lastRow = 0, lastCol = 0;
    QString lastCounter;
    QString lastTime; // as logged
    static qint64 key(int row, int col) { return qint64(row) * 1000 + col; }
};

// Rows that are not whole (the last one, cut short by the crash) or not the
// log's seven columns with a cell of the sheet are skipped. nullopt when the
// file cannot be read.
std::optional<LoggedRun> readLog(const QString &path);

// The mark of a run that ended without a clean end, held while its run is
// offered so that another copy starting meanwhile does not offer it too.
class CrashedRun {
public:
    // Oldest first. Marks of runs still going on, in this or another copy, are left alone.
    static std::vector<std::unique_ptr<CrashedRun>> find(const QString &folder);

    ~CrashedRun();
    CrashedRun(const CrashedRun &) = delete;
    CrashedRun &operator=(const CrashedRun &) = delete;

    QString logPath() const { return m_logPath; }
    // Removes the mark: the run is never offered again. Its log stays.
    void settle();

private:
    CrashedRun(const QString &logPath, int markFd) : m_logPath(logPath), m_markFd(markFd) {}

    QString m_logPath;
    int m_markFd;
};

// "The last run ended without Exit at about 09:30:05 on 2026-12-13 and left
// 12 readings in its log. Put them back into the sheet? ..."
QString recoveryQuestion(const LoggedRun &run, const QString &logPath);

} // namespace record
