#include "record/core/CrashMark.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace record {

namespace {
const QString Suffix = QStringLiteral(".running");

// Takes the lock of an open mark; 0 or what the system said.
int lockMark(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Whether the open mark is still the file of that name: a copy that settled it
// removed it before letting go, and a new run may have made another since.
bool stillNamed(int fd, const QByteArray &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_ino == named.st_ino
           && held.st_dev == named.st_dev;
}
} // namespace

QString markPathFor(const QString &logPath)
{
    return logPath + Suffix;
}

std::unique_ptr<CrashMark> CrashMark::create(const QString &logPath, int *error)
{
    // Made and locked under another name, then put in place: a copy looking for
    // dead marks never meets it unheld.
    const QByteArray path = QFile::encodeName(markPathFor(logPath));
    const QByteArray making = path + ".new" + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(making.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    int failure = lockMark(fd);
    if (failure == 0 && ::write(fd, pid.constData(), size_t(pid.size())) != pid.size())
        failure = errno != 0 ? errno : EIO;
    if (failure == 0 && ::rename(making.constData(), path.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(making.constData());
        ::close(fd);
        *error = failure;
        return nullptr;
    }
    return std::unique_ptr<CrashMark>(new CrashMark(logPath, fd));
}

std::vector<std::unique_ptr<CrashMark>> CrashMark::findDead(const QString &folder)
{
    std::vector<std::unique_ptr<CrashMark>> dead;
    // Sorted by name, which holds the runs' start times.
    const QStringList marks = QDir(folder).entryList({QLatin1Char('*') + Suffix}, QDir::Files, QDir::Name);
    for (const QString &name : marks) {
        const QString markPath = folder + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(markPath);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (lockMark(fd) != 0 || !stillNamed(fd, encoded)) {
            ::close(fd);
            continue;
        }
        dead.emplace_back(new CrashMark(markPath.left(markPath.size() - Suffix.size()), fd));
    }
    return dead;
}

CrashMark::~CrashMark()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CrashMark::settle()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so no other copy takes it in between.
    ::unlink(QFile::encodeName(markPathFor(m_logPath)).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace record
