#include "record/core/Recovery.h"

#include "record/core/LogWriter.h"
#include "sheet/core/SheetCells.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace record {

namespace {
constexpr int Columns = 7;

std::optional<int> cellIndex(const QByteArray &text, int last)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > last)
        return std::nullopt;
    return value;
}

void takeRow(LoggedRun &run, const QList<QByteArray> &fields, bool first)
{
    if (fields.size() != Columns || (first && fields.at(0) == "time"))
        return;
    const auto row = cellIndex(fields.at(1), sheet::GuardRow);
    const auto col = cellIndex(fields.at(2), sheet::GuardCol);
    if (!row || !col)
        return;
    const QString value = QString::fromUtf8(fields.at(3));
    run.cells.insert(LoggedRun::key(*row, *col), value);
    ++run.records;
    if (!fields.at(4).isEmpty())
        ++run.readings;
    run.lastRow = *row;
    run.lastCol = *col;
    run.lastCounter = QString::fromUtf8(fields.at(5));
    run.lastTime = QString::fromUtf8(fields.at(0));
}
} // namespace

std::optional<LoggedRun> readLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    LoggedRun run;
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false, afterQuote = false, first = true;
    char previous = 0;
    // Rows end with CR LF outside quotes; a row not ended so is not whole.
    for (QByteArray chunk = file.read(1 << 20); !chunk.isEmpty(); chunk = file.read(1 << 20)) {
        for (const char c : chunk) {
            if (quoted) {
                if (c == '"') {
                    quoted = false;
                    afterQuote = true;
                } else {
                    field += c;
                }
            } else if (c == '"') {
                if (afterQuote)
                    field += '"';
                quoted = true;
                afterQuote = false;
            } else if (c == ',') {
                fields.append(field);
                field.clear();
                afterQuote = false;
            } else if (c == '\n' && previous == '\r') {
                field.chop(1);
                fields.append(field);
                takeRow(run, fields, first);
                first = false;
                fields.clear();
                field.clear();
                afterQuote = false;
            } else {
                field += c;
                afterQuote = false;
            }
            previous = quoted ? 0 : c;
        }
    }
    return run;
}

std::vector<std::unique_ptr<CrashedRun>> CrashedRun::find(const QString &folder)
{
    std::vector<std::unique_ptr<CrashedRun>> runs;
    const QString suffix = markPathFor(QString());
    // Sorted by name, which holds the runs' start times.
    const QStringList marks = QDir(folder).entryList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Name);
    for (const QString &name : marks) {
        const QString markPath = folder + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(markPath);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A lock that can be taken has no living run behind it. The mark must
        // still be there once taken: a copy that settled it removed it first.
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(encoded.constData(), &named) != 0
            || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        runs.emplace_back(new CrashedRun(markPath.left(markPath.size() - suffix.size()), fd));
    }
    return runs;
}

CrashedRun::~CrashedRun()
{
    if (m_markFd >= 0)
        ::close(m_markFd);
}

void CrashedRun::settle()
{
    if (m_markFd < 0)
        return;
    ::unlink(QFile::encodeName(markPathFor(m_logPath)).constData());
    ::close(m_markFd);
    m_markFd = -1;
}

QString recoveryQuestion(const LoggedRun &run, const QString &logPath)
{
    // The logged time reads 2026-12-13T09:30:05.123+01:00.
    const QString when = run.lastTime.size() >= 19
                             ? QStringLiteral("%1 on %2").arg(run.lastTime.mid(11, 8), run.lastTime.left(10))
                             : run.lastTime;
    return QStringLiteral("The last run ended without Exit at about %1 and left %2 %3 in its log. "
                          "Put them back into the sheet?\n\nEither way the log stays in %4.")
        .arg(when, QString::number(run.readings),
             run.readings == 1 ? QStringLiteral("reading") : QStringLiteral("readings"), logPath);
}

} // namespace record
