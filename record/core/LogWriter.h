#pragma once
// The readings log's file work, on a thread of its own so that a slow or
// failing disk never holds up reception. While the log is open, a mark beside
// it says the run is going on; a clean end removes it, a crash leaves it.

#include "record/core/CrashMark.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace record {

// The first line of every log, with its CR LF.
extern const QByteArray LogHeader;

// The log of a run started at this local time: readings-2026-12-13T09-30-05.csv;
// the n-th (from 2) of that second gets -n before the suffix.
QString logFileName(const QDateTime &runStart, int n = 1);

// Where the logs are: $XDG_STATE_HOME/talm, or ~/.local/state/talm.
QString logFolder();

struct LogFailure {
    QString folder;
    QString reason;
};

class LogWriter {
public:
    enum class Mode { OwnThread, Caller };

    LogWriter(const QString &folder, const QDateTime &runStart, Mode mode);
    ~LogWriter();
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    // Appends in order; the first call creates the folder, the log with its
    // header, and the mark. After a failure everything is dropped until retry().
    void write(const QByteArray &bytes);
    void sync();
    void retry();
    // Once for each failure.
    std::optional<LogFailure> takeFailure();
    // Writes and syncs what is left, closes the log and removes the mark. Blocks.
    void finish();

    QString logPath() const;
    int syncCount() const;
    // Called with the log's path once the file is made, on the thread that made it.
    // Set before the first write.
    void setCreated(std::function<void(const QString &path)> created) { m_created = std::move(created); }

private:
    struct Job {
        enum Kind { Write, Sync, Retry, Finish } kind;
        QByteArray bytes;
    };
    void submit(Job job);
    void loop();
    void run(const Job &job);
    bool ensureOpen();
    bool writeAll(const char *data, qint64 size);
    void fail(const QString &reason);
    void close();

    const QString m_folder;
    const QDateTime m_runStart;
    const Mode m_mode;
    std::function<void(const QString &)> m_created;

    // Shared with the writer's thread.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stop = false;
    std::optional<LogFailure> m_unreported;
    QString m_logPath;
    int m_syncs = 0;

    // The writer's own.
    int m_fd = -1;
    std::unique_ptr<CrashMark> m_mark;
    bool m_failed = false;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace record
