/*
 * Reads a readings log back as whole rows and keeps, in a locked file beside it, how far the
 * broker has acknowledged it. forEachRow finds where rows end in a byte buffer. LogRowReader::read
 * splits those rows into fields and numbers them on from a given position, while end only counts
 * them. AckedPosition::claim takes an exclusive lock on the position file and loads the stored seq
 * and offset, and store overwrites that line in place and syncs it. logsIn lists a folder's
 * readings-*.csv files sorted by name.
 */
#include "publish/core/Outbox.h"

#include "exchange/core/ItemReader.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace publish {

namespace {
// Each row is cut or padded to this many fields, so the payload can index fields 0 to 6 of any
// row.
constexpr int Columns = 7;

QStringList fieldsOf(const QByteArray &row)
{
    const QString text = QString::fromUtf8(row);
    exchange::ItemReader reader(text, exchange::ItemReader::Blanks::Keep);
    QStringList fields;
    while (const auto item = reader.next())
        fields.append(*item);
    return fields;
}

// Calls rowEnd(start, lineEnd, next) for each row that ends with CR LF outside
// quotes: only where rows end is found here, their fields are the item reader's.
template<typename RowEnd>
qsizetype forEachRow(const QByteArray &bytes, RowEnd rowEnd)
{
    qsizetype rowStart = 0;
    bool quoted = false;
    const char *data = bytes.constData();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = data[i];
        // An escaped quote "" toggles twice and so leaves the state as it was.
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n' && !quoted && i > rowStart && data[i - 1] == '\r') {
            // lineEnd is the CR, so the row's bytes exclude CR LF. When the callback returns
            // false, scanning stops just after that row.
            if (!rowEnd(rowStart, i - 1, i + 1))
                return i + 1;
            rowStart = i + 1;
        }
    }
    // Bytes after the last CR LF form an unfinished row: the caller's position stops before them.
    return rowStart;
}

bool isHeader(const LogPosition &at, const QByteArray &bytes, qsizetype start)
{
    // Only the file's first row, read from offset 0, can be the header. It gets no seq.
    return at.offset == 0 && start == 0 && bytes.startsWith("time,");
}
} // namespace

std::vector<LoggedRow> LogRowReader::read(const LogPosition &from, int maxRows, qint64 maxBytes) const
{
    std::vector<LoggedRow> rows;
    QFile file(m_path);
    if (maxRows <= 0 || !file.open(QIODevice::ReadOnly) || !file.seek(from.offset))
        return rows;
    const QByteArray bytes = file.read(maxBytes);
    qint64 seq = from.seq;
    const qsizetype used = forEachRow(bytes, [&](qsizetype start, qsizetype lineEnd, qsizetype next) {
        if (isHeader(from, bytes, start))
            return true;
        QStringList fields = fieldsOf(bytes.mid(start, lineEnd - start));
        fields.resize(Columns);
        // end is an absolute file offset: from.offset plus the bytes up to and including this
        // row's LF.
        rows.push_back({++seq, from.offset + next, fields});
        return int(rows.size()) < maxRows;
    });
    // A full buffer with no whole row means a row longer than the buffer, so the size doubles: 64
    // KiB, 128 KiB and so on. Once maxBytes reaches 1 GiB no more doubling is done, and the result
    // is empty.
    if (rows.empty() && used < bytes.size() && bytes.size() == maxBytes && maxBytes < (qint64(1) << 30))
        return read(from, maxRows, maxBytes * 2); // a row longer than what was read
    return rows;
}

LogPosition LogRowReader::end(const LogPosition &from) const
{
    LogPosition at = from;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from.offset))
        return at;
    // Chunks end anywhere: each is read again from its last whole row.
    for (;;) {
        // 4 MiB chunks. Where a chunk ends inside a row, the next seek goes back to the end of the
        // last whole row, and that row is read again.
        const QByteArray bytes = file.read(4 << 20);
        const LogPosition chunkStart = at;
        const qsizetype used = forEachRow(bytes, [&](qsizetype start, qsizetype, qsizetype) {
            if (!isHeader(chunkStart, bytes, start))
                ++at.seq;
            return true;
        });
        at.offset += used;
        // Counting ends at the end of the file, at a failed seek, or when a full 4 MiB chunk holds
        // no whole row.
        if (bytes.size() < (4 << 20) || used == 0 || !file.seek(at.offset))
            return at;
    }
}

QString positionPathFor(const QString &logPath)
{
    return logPath + QStringLiteral(".published");
}

AckedPosition::AckedPosition(const QString &logPath) : m_path(positionPathFor(logPath)) {}

AckedPosition::~AckedPosition()
{
    // Closing the descriptor releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AckedPosition::claim()
{
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    // Created owner-only when absent. O_CLOEXEC keeps child processes from holding the descriptor
    // and, with it, the lock.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Non-blocking: when another process holds the lock this fails at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    char text[64] = {};
    // At most 63 bytes are read, and the zeroed buffer ends them. A new, empty file reads nothing
    // and leaves the position at {0, 0}.
    if (::pread(fd, text, sizeof text - 1, 0) > 0) {
        // simplified drops the padding and the line end, so a padded "12 3456" line splits into
        // exactly two parts.
        const QList<QByteArray> parts = QByteArray(text).simplified().split(' ');
        bool seqOk = false, offsetOk = false;
        if (parts.size() == 2) {
            const qint64 seq = parts[0].toLongLong(&seqOk), offset = parts[1].toLongLong(&offsetOk);
            // Malformed or negative contents leave {0, 0}, so the whole log is sent again.
            if (seqOk && offsetOk && seq >= 0 && offset >= 0)
                m_position = {seq, offset};
        }
    }
    return true;
}

bool AckedPosition::store(const LogPosition &position)
{
    if (m_fd < 0)
        return false;
    char text[48];
    // Both numbers are padded to 20 characters, so the line is always 42 bytes and fully covers
    // the previous one without truncating.
    const int size = std::snprintf(text, sizeof text, "%20lld %20lld\n", static_cast<long long>(position.seq),
                                   static_cast<long long>(position.offset));
    // On a short write or a failed sync, m_position keeps the old value and false tells the caller
    // to try again.
    if (::pwrite(m_fd, text, size, 0) != size || ::fdatasync(m_fd) != 0)
        return false;
    m_position = position;
    return true;
}

QStringList logsIn(const QString &folder)
{
    QStringList logs;
    const QStringList names = QDir(folder).entryList({QStringLiteral("readings-*.csv")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        logs.append(folder + u'/' + name);
    return logs;
}

} // namespace publish
