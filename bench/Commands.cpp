/*
 * Defines the bulk-command table and the group that times it. Each MeasuredCommand pairs a menu
 * action with a prepare step and a check. runMeasuredCommand prepares the sheet, clears the kept
 * messages, times the action until the sheet repaints, and throws unless both the message count
 * and the check hold. The entries run in order on one session, since Open reads the sheet.txt that
 * 'New with its save' wrote. The group judges Save and Open against raw file floors and the other
 * commands against a fixed time.
 */
#include "bench/Commands.h"

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "forms/Form1.h"
#include "sheet/core/SheetCells.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace {

const QString Reading = QStringLiteral("+12.345");
constexpr int DataCells = sheet::LastDataRow * sheet::LastDataCol;

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

QString clipboardTextOfAFullSheet()
{
    // One clipboard row has Reading in every data column, separated by tabs and ended by CR LF;
    // with three columns it would be '+12.345\t+12.345\t+12.345\r\n'.
    QStringList row;
    for (int col = 1; col <= sheet::LastDataCol; ++col)
        row.append(Reading);
    return (row.join(u'\t') + QStringLiteral("\r\n")).repeated(sheet::LastDataRow);
}

} // namespace

std::vector<MeasuredCommand> bulkCommands()
{
    const QString fullClipboardText = clipboardTextOfAFullSheet();
    // Every line of a full sheet's texts: 7 characters and a separator per cell, and a line end.
    const qint64 rowMajorSize = sheet::LastDataRow * (sheet::LastDataCol * 8 + 2);
    // This is the same count with rows and columns swapped, because the file that New's save
    // writes is expected to be laid out column by column.
    const qint64 columnMajorSize = sheet::LastDataCol * (sheet::LastDataRow * 8 + 2);
    return {
        {QStringLiteral("Copy"), [](Form1 &f) { return f.mnuCopy; },
         [](BenchSession &s) {
             s.fillDataArea(Reading);
             s.selectDataArea();
         },
         [=](BenchSession &s) { return s.ui().clipboardText() == fullClipboardText; }},
        {QStringLiteral("Cut"), [](Form1 &f) { return f.mnuCut; },
         [](BenchSession &s) {
             s.fillDataArea(Reading);
             s.selectDataArea();
         },
         [=](BenchSession &s) {
             // Cut must leave the same clipboard text and also empty every data cell.
             return s.ui().clipboardText() == fullClipboardText && s.countDataCells(QString()) == DataCells;
         }},
        {QStringLiteral("Paste"), [](Form1 &f) { return f.mnuPaste; },
         [=](BenchSession &s) {
             s.fillDataArea(QString());
             s.ui().setClipboardText(fullClipboardText);
         },
         [](BenchSession &s) { return s.countDataCells(Reading) == DataCells; }},
        {QStringLiteral("Save"), [](Form1 &f) { return f.mnuSave; },
         [](BenchSession &s) {
             s.fillDataArea(Reading);
             s.ui().savePath = s.filePath(QStringLiteral("saved.txt"));
         },
         [=](BenchSession &s) { return fileSize(s.ui().savePath) == rowMajorSize; }},
        {QStringLiteral("New with its save"), [](Form1 &f) { return f.mnuNwe; },
         [](BenchSession &s) {
             s.fillDataArea(Reading);
             s.ui().savePath = s.filePath(QStringLiteral("sheet.txt"));
         },
         [=](BenchSession &s) {
             // New must write the sheet column by column and then clear it; the trailing 1 means
             // one message box is expected on success.
             return fileSize(s.ui().savePath) == columnMajorSize && s.countDataCells(QString()) == DataCells;
         },
         1},
        {QStringLiteral("Open of a full sheet"), [](Form1 &f) { return f.mnuOpen; },
         [](BenchSession &s) {
             s.fillDataArea(QString());
             // Reads the file left by the previous entry, so this entry depends on running after
             // 'New with its save'.
             s.ui().openPath = s.filePath(QStringLiteral("sheet.txt"));
         },
         [](BenchSession &s) { return s.countDataCells(Reading) == DataCells; }},
    };
}


double runMeasuredCommand(BenchSession &session, const MeasuredCommand &command)
{
    command.prepare(session);
    session.ui().messages.clear();
    const double ms = session.timeCommand(command.action(session.form()));
    // A message count other than the expected one also fails the run, and the kept message texts
    // go into the error text.
    if (session.ui().messages.size() != command.messages || !command.leftRight(session))
        throw std::runtime_error(QStringLiteral("%1 did not do its work (messages: %2)")
                                     .arg(command.name, session.ui().messages.join(QStringLiteral(", ")))
                                     .toStdString());
    return ms;
}

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// The commands' floors: Save's is writing the file it wrote, Open's reading
// and splitting the file it read; the target judges the command against that.
// A second floor adds hiding and showing the sheet, holding the texts the
// command left, until it is painted: what the command's own repaint costs.
std::function<double(BenchSession &)> fileFloor(const QString &command)
{
    // Save's floor rewrites the bytes of the file Save just wrote to a separate file, so both
    // sides write the same amount.
    if (command == QLatin1String("Save"))
        return [](BenchSession &s) {
            return rawWriteMs(fileBytes(s.ui().savePath), s.filePath(QStringLiteral("floor.txt")));
        };
    if (command == QLatin1String("Open of a full sheet"))
        return [](BenchSession &s) { return rawReadSplitMs(s.ui().openPath); };
    // Any other command gets no floor and is judged on its own time below.
    return nullptr;
}

bool measureBulkCommands(const BenchOptions &options)
{
    const int runs = options.runsOr(15);
    BenchSession session;
    bool met = true;
    for (const MeasuredCommand &command : bulkCommands()) {
        const auto floor = fileFloor(command.name);
        // The result is discarded, so first-use costs do not land in the figures.
        runMeasuredCommand(session, command); // warm-up: first use of files, clipboard and fonts
        if (!floor) {
            Figure figure(command.name, QStringLiteral("ms"));
            for (int run = 0; run < runs; ++run)
                figure.add(runMeasuredCommand(session, command));
            // A command without a file floor passes when its median over the runs is at most 30
            // ms.
            met &= figure.report(QStringLiteral("<= 30 ms"), figure.median() <= 30);
            continue;
        }
        const QString floorName = command.name == QLatin1String("Save") ? QStringLiteral("write, fdatasync, rename")
                                                                          : QStringLiteral("read and split");
        Comparison comparison(command.name, QStringLiteral("ms"), {floorName, QStringLiteral("the same, sheet shown")});
        for (int run = 0; run < runs; ++run) {
            const double commandMs = runMeasuredCommand(session, command);
            // After it: the sheet holds what it will show.
            const double fileMs = floor(session);
            // The second floor adds a hide-and-show repaint of the sheet to the file time, so its
            // ratio sets the command against file work plus a repaint.
            comparison.add(commandMs, {fileMs, fileMs + session.timeSheetShownAgain()});
        }
        // Save and Open pass when the median ratio of the program's time to the first floor is at
        // most 2.
        met &= comparison.report(QStringLiteral("<= 2"), comparison.ratio() <= 2);
    }
    return met;
}

const bool registered = registerGroup(
    {10, QStringLiteral("commands"), QStringLiteral("bulk commands on a full sheet"), &measureBulkCommands});

} // namespace
