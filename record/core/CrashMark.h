#pragma once
// The mark beside a run's log that says the run is going on. Whoever holds a
// mark keeps a lock on it, which the system lets go when the process ends,
// however it ends: a mark whose lock can be taken belongs to a run that ended
// without a clean end.

#include <QString>

#include <memory>
#include <vector>

namespace record {

// The mark of the run writing logPath: the log's path and ".running".
QString markPathFor(const QString &logPath);

class CrashMark {
public:
    // Makes the mark of a run that writes logPath, or takes over the one there,
    // holds it and writes this process's id into it. Null, with the system's
    // error in *error, when it cannot be made or another copy holds it.
    static std::unique_ptr<CrashMark> create(const QString &logPath, int *error);
    // The marks in folder whose runs are dead, oldest first, each held now so
    // that another copy starting meanwhile does not find it too. Marks of runs
    // going on, in this or another copy, are left alone.
    static std::vector<std::unique_ptr<CrashMark>> findDead(const QString &folder);

    // Lets go: the mark stays, and is found dead again later.
    ~CrashMark();
    CrashMark(const CrashMark &) = delete;
    CrashMark &operator=(const CrashMark &) = delete;

    QString logPath() const { return m_logPath; }
    // Removes the mark and lets go: the run is over and never found again. Its log stays.
    void settle();

private:
    CrashMark(const QString &logPath, int fd) : m_logPath(logPath), m_fd(fd) {}

    QString m_logPath;
    int m_fd;
};

} // namespace record
