#pragma once
// The readings logs are the outbox: rows are read back from a log, never kept
// elsewhere, and beside each log a small file says how far the broker has
// acknowledged it, so that what was not acknowledged is sent again after any
// end of the program.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace publish {

// How far into a log: rows, and the byte after the last of them. Offset 0 is
// before the header line.
struct LogPosition {
    qint64 seq = 0;
    qint64 offset = 0;
    bool operator==(const LogPosition &o) const { return seq == o.seq && offset == o.offset; }
};

// A whole row of a log: its number from 1, where it ends, and its fields.
struct LoggedRow {
    qint64 seq = 0;
    qint64 end = 0;
    QStringList fields; // time, row, column, value, unit, counter, received
};

// Reads whole rows: a row ends with CR LF outside quotes, so the row the log
// writer is still writing, or one a crash cut short, is not read.
class LogRowReader {
public:
    explicit LogRowReader(const QString &logPath) : m_path(logPath) {}
    // At most maxRows rows after from, and about maxBytes of the file at a time.
    std::vector<LoggedRow> read(const LogPosition &from, int maxRows, qint64 maxBytes = 64 * 1024) const;
    // Where the whole rows after from end, without reading their fields.
    LogPosition end(const LogPosition &from) const;

private:
    QString m_path;
};

// The file beside a log: "<seq> <offset>" and a line end, always the same
// length, rewritten in place.
QString positionPathFor(const QString &logPath);

// The acknowledged position of a log, held by one publisher at a time (a
// lock on its file): another copy of the program leaves that log alone.
class AckedPosition {
public:
    explicit AckedPosition(const QString &logPath);
    ~AckedPosition();
    AckedPosition(const AckedPosition &) = delete;
    AckedPosition &operator=(const AckedPosition &) = delete;

    // Whether this publisher holds the log; reads the stored position when it does.
    bool claim();
    const LogPosition &position() const { return m_position; }
    // Writes and forces it to disk. One write of fewer bytes than a disk
    // sector, at its start: a reset leaves the old position or the new one.
    bool store(const LogPosition &position);

private:
    QString m_path;
    int m_fd = -1;
    LogPosition m_position;
};

// The logs in a folder, oldest first (their names hold their start times).
QStringList logsIn(const QString &folder);

} // namespace publish
