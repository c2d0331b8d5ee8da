#include "record/core/Recovery.h"

#include "sheet/core/SheetCells.h"

#include <QFile>
#include <QList>

namespace record {

namespace {
constexpr int Columns = 7;

// Row and column 0 are the sheet's headers: no record is entered there. Rows
// naming them are the log's own (a missed reply, an unsettled reading).
std::optional<int> cellIndex(const QByteArray &text, int last)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > last)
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
    run.cells.insert({*row, *col}, value);
    ++run.records;
    // A reading put back by an earlier recovery has no unit but is no "ERR".
    if (!fields.at(4).isEmpty() || value != QLatin1String("ERR"))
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
