/*
 * Does the readings log's file work either on the caller's thread or on a worker std::thread
 * started with the first job. Each public call becomes a Job; in OwnThread mode submit queues it
 * under m_mutex and loop runs the jobs one at a time in order. The log is opened at the first
 * write, with its header and crash mark. A failure closes it and drops writes until a Retry job,
 * and Finish syncs, closes and settles the mark, after which run ignores every job.
 */
#include "record/core/LogWriter.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace record {

const QByteArray LogHeader = QByteArrayLiteral("time,row,column,value,unit,counter,received\r\n");

QString logFileName(const QDateTime &runStart, int n)
{
    QString name = QStringLiteral("readings-") + runStart.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    // The first log of a second has no number; n of 3 adds -3 before .csv.
    if (n > 1)
        name += QLatin1Char('-') + QString::number(n);
    return name + QStringLiteral(".csv");
}

namespace {
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder and those above it, as mkdir -p; 0 or what the system said.
int makeFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    // Creates each prefix ending at a slash after the first character, so a leading slash never
    // yields an empty part: /a/b makes /a, then /a/b.
    for (qsizetype end = path.indexOf('/', 1); ; end = path.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? path : path.left(end);
        if (::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
            return errno;
        if (end < 0)
            break;
    }
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}
} // namespace

QString logFolder()
{
    // Relative values are to be ignored, as for every XDG base folder.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset, empty or relative variable falls back to the home folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/talm"));
}

LogWriter::LogWriter(const QString &folder, const QDateTime &runStart, Mode mode)
    : m_folder(folder), m_runStart(runStart), m_mode(mode)
{
}

LogWriter::~LogWriter()
{
    finish();
}

void LogWriter::write(const QByteArray &bytes)
{
    submit({Job::Write, bytes});
}

void LogWriter::sync()
{
    submit({Job::Sync, {}});
}

void LogWriter::retry()
{
    submit({Job::Retry, {}});
}

void LogWriter::finish()
{
    if (m_mode == Mode::Caller) {
        run({Job::Finish, {}});
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // No thread means no job was ever submitted; a second finish after the join also returns
        // here.
        if (!m_thread.joinable())
            return;
        m_jobs.push_back({Job::Finish, {}});
        // Later submits are dropped, so Finish stays the last job.
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

std::optional<LogFailure> LogWriter::takeFailure()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<LogFailure> failure;
    failure.swap(m_unreported);
    return failure;
}

QString LogWriter::logPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logPath;
}

int LogWriter::syncCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncs;
}

void LogWriter::submit(Job job)
{
    if (m_mode == Mode::Caller) {
        run(job);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        m_jobs.push_back(std::move(job));
        // The worker thread starts lazily with the first job.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
    }
    m_wake.notify_one();
}

void LogWriter::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs after the lock is released, so a slow write never blocks a thread that is
        // submitting.
        run(job);
        if (job.kind == Job::Finish)
            return;
    }
}

void LogWriter::run(const Job &job)
{
    if (m_finished)
        return;
    switch (job.kind) {
    case Job::Write:
        // While failed, writes are dropped without touching the disk; ensureOpen reports its own
        // failures.
        if (!m_failed && ensureOpen() && !writeAll(job.bytes.constData(), job.bytes.size()))
            fail(systemReason(errno));
        break;
    case Job::Sync:
        if (!m_failed && m_fd >= 0) {
            if (::fdatasync(m_fd) != 0) {
                fail(systemReason(errno));
            } else {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_syncs;
            }
        }
        break;
    case Job::Retry:
        // Only clears the flag; the next write reopens the same path through ensureOpen.
        m_failed = false;
        break;
    case Job::Finish:
        // The last sync's result is not checked, and close runs whatever it returns.
        if (!m_failed && m_fd >= 0)
            ::fdatasync(m_fd);
        close();
        m_finished = true;
        break;
    }
}

bool LogWriter::ensureOpen()
{
    if (m_fd >= 0)
        return true;
    if (const int error = makeFolder(m_folder)) {
        fail(systemReason(error));
        return false;
    }
    QString path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_logPath;
    }
    // An empty path means no file has been made yet; after that, a reopen appends to the same
    // file.
    const bool created = path.isEmpty();
    if (created) {
        // Another copy may have started in the same second.
        for (int n = 1; m_fd < 0 && n <= 100; ++n) {
            path = m_folder + QLatin1Char('/') + logFileName(m_runStart, n);
            m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC,
                          0644);
            // Only a name already taken moves on to the next number; any other error ends the
            // search, as do 100 taken names.
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    } else {
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (m_fd < 0) {
        fail(systemReason(errno));
        return false;
    }
    if (created) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_logPath = path;
        }
        // The callback runs only at the first creation, on whichever thread runs the job.
        if (m_created)
            m_created(path);
    }
    // A log reopened after a failure may end in a row cut short, or be empty.
    struct stat info {};
    ::fstat(m_fd, &info);
    if (info.st_size == 0) {
        if (!writeAll(LogHeader.constData(), LogHeader.size())) {
            fail(systemReason(errno));
            return false;
        }
    } else {
        char end[2] = {};
        // The write descriptor is write-only, so the last two bytes are read through a second
        // descriptor; if they are not CR LF, a line end is added so that the next row starts on
        // its own line.
        const int readFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const bool complete = readFd >= 0 && ::pread(readFd, end, 2, info.st_size - 2) == 2 && end[0] == '\r'
                              && end[1] == '\n';
        if (readFd >= 0)
            ::close(readFd);
        if (!complete && !writeAll("\r\n", 2)) {
            fail(systemReason(errno));
            return false;
        }
    }
    // The mark is made once and kept across failures and reopenings until close.
    if (!m_mark) {
        int error = 0;
        m_mark = CrashMark::create(path, &error);
        if (!m_mark) {
            fail(systemReason(error));
            return false;
        }
    }
    return true;
}

bool LogWriter::writeAll(const char *data, qint64 size)
{
    while (size > 0) {
        // A partial write continues from where it stopped, and an interrupted call is tried again.
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

void LogWriter::fail(const QString &reason)
{
    m_failed = true;
    // Closed, so the next try opens the log afresh; the mark stays while the run goes on.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // A newer failure replaces one not yet taken.
    m_unreported = LogFailure{m_folder, reason};
}

void LogWriter::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_mark) {
        // Settling removes the mark, so a later start does not offer this run for recovery.
        m_mark->settle();
        m_mark.reset();
    }
}

} // namespace record
