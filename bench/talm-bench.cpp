// The benchmark: groups of measures (bench/Groups.h), each taken over repeated
// runs on the offscreen platform with the main window shown, most of them
// beside a floor measured in the same run. Each figure is one line: its
// median, its spread and its target. Run it by scripts/bench.sh. This file
// holds the bulk commands on a full sheet, and start-up with memory.

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/PaintWatch.h"
#include "forms/Form1.h"
#include "sheet/core/SheetCells.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableView>
#include <QTextStream>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

const QString Reading = QStringLiteral("+12.345");
constexpr int DataCells = sheet::LastDataRow * sheet::LastDataCol;

qint64 monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString machine()
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly | QIODevice::Text))
        for (QByteArray line = info.readLine(); !line.isEmpty() && cpu.isEmpty(); line = info.readLine())
            if (line.startsWith("model name"))
                cpu = QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("%1 cores (%2), Qt %3, platform %4")
        .arg(std::thread::hardware_concurrency())
        .arg(cpu, QString::fromLatin1(qVersion()), QGuiApplication::platformName());
}

// A whole-data-area command: how to set the sheet up for it, and what it must leave.
struct MeasuredCommand {
    QString name;
    std::function<QAction *(Form1 &)> action;
    std::function<void(BenchSession &)> prepare;
    std::function<bool(BenchSession &)> leftRight;
    int messages = 0; // message boxes it shows on success
};

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

std::vector<MeasuredCommand> bulkCommands(const QString &fullClipboardText)
{
    // Every line of a full sheet's texts: 7 characters and a separator per cell, and a line end.
    const qint64 rowMajorSize = sheet::LastDataRow * (sheet::LastDataCol * 8 + 2);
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
             return fileSize(s.ui().savePath) == columnMajorSize && s.countDataCells(QString()) == DataCells;
         },
         1},
        {QStringLiteral("Open of a full sheet"), [](Form1 &f) { return f.mnuOpen; },
         [](BenchSession &s) {
             s.fillDataArea(QString());
             s.ui().openPath = s.filePath(QStringLiteral("sheet.txt"));
         },
         [](BenchSession &s) { return s.countDataCells(Reading) == DataCells; }},
    };
}

QString fullClipboardText()
{
    QStringList row;
    for (int col = 1; col <= sheet::LastDataCol; ++col)
        row.append(Reading);
    return (row.join(u'\t') + QStringLiteral("\r\n")).repeated(sheet::LastDataRow);
}

// Runs the command once on its prepared sheet; the milliseconds, repaint included.
double runMeasuredCommand(BenchSession &session, const MeasuredCommand &command)
{
    command.prepare(session);
    session.ui().messages.clear();
    const double ms = session.timeCommand(command.action(session.form()));
    if (session.ui().messages.size() != command.messages || !command.leftRight(session))
        throw std::runtime_error(QStringLiteral("%1 did not do its work (messages: %2)")
                                     .arg(command.name, session.ui().messages.join(QStringLiteral(", ")))
                                     .toStdString());
    return ms;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Start-up, then every bulk command once on a full sheet; prints when the window
// was shown and the peak resident memory at the end.
int startUpRun(const QStringList &)
{
    BenchSession session;
    const qint64 shown = monotonicNanoseconds();
    for (const MeasuredCommand &command : bulkCommands(fullClipboardText()))
        runMeasuredCommand(session, command);
    QTextStream(stdout) << "shown " << shown << "\npeak " << statusMegabytes("VmHWM:") << Qt::endl;
    return 0;
}

// The floor of start-up: a main window with a menu and a table view of the
// sheet's size, and nothing else; prints when it was shown.
class EmptyTable : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &) const override { return sheet::Rows - 1; }
    int columnCount(const QModelIndex &) const override { return sheet::Cols - 1; }
    QVariant data(const QModelIndex &, int) const override { return QVariant(); }
};

int minimalWindowRun(const QStringList &)
{
    QMainWindow window;
    for (const char *menu : {"File", "Edit", "Configure", "Help"})
        window.menuBar()->addMenu(QString::fromLatin1(menu))->addAction(QStringLiteral("Item"));
    EmptyTable model;
    auto *table = new QTableView;
    table->setModel(&model);
    window.setCentralWidget(table);
    PaintWatch watch;
    table->viewport()->installEventFilter(&watch);
    window.show();
    while (!watch.painted())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTextStream(stdout) << "shown " << monotonicNanoseconds() << Qt::endl;
    return 0;
}

const bool startUpChildren = registerChild(QStringLiteral("start-up"), &startUpRun)
                             && registerChild(QStringLiteral("minimal-window"), &minimalWindowRun);

// The commands' floors: Save's is writing the file it wrote, Open's reading
// and splitting the file it read; the target judges the command against that.
// A second floor adds hiding and showing the sheet, holding the texts the
// command left, until it is painted: what the command's own repaint costs.
std::function<double(BenchSession &)> fileFloor(const QString &command)
{
    if (command == QLatin1String("Save"))
        return [](BenchSession &s) {
            return rawWriteMs(fileBytes(s.ui().savePath), s.filePath(QStringLiteral("floor.txt")));
        };
    if (command == QLatin1String("Open of a full sheet"))
        return [](BenchSession &s) { return rawReadSplitMs(s.ui().openPath); };
    return nullptr;
}

bool measureBulkCommands(const BenchOptions &options)
{
    const int runs = options.runsOr(15);
    BenchSession session;
    bool met = true;
    for (const MeasuredCommand &command : bulkCommands(fullClipboardText())) {
        const auto floor = fileFloor(command.name);
        runMeasuredCommand(session, command); // warm-up: first use of files, clipboard and fonts
        if (!floor) {
            Figure figure(command.name, QStringLiteral("ms"));
            for (int run = 0; run < runs; ++run)
                figure.add(runMeasuredCommand(session, command));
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
            comparison.add(commandMs, {fileMs, fileMs + session.timeSheetShownAgain()});
        }
        met &= comparison.report(QStringLiteral("<= 2"), comparison.ratio() <= 2);
    }
    return met;
}

// Each run is two fresh processes: the minimal window and the program, each
// from its start to its window painted; and the program's peak memory after
// the bulk commands on a full sheet.
bool measureStartUp(const BenchOptions &options)
{
    const int runs = options.runsOr(10);
    Comparison startUp(QStringLiteral("Start-up to first paint"), QStringLiteral("ms"),
                       {QStringLiteral("minimal window and table")});
    Figure memory(QStringLiteral("Peak resident memory, full sheet"), QStringLiteral("MB"));
    const auto shownAfter = [&](const QString &child, double *peakMb) {
        const qint64 started = monotonicNanoseconds();
        double shownMs = 0;
        for (const QByteArray &line : childOutput(options, child).split('\n')) {
            if (line.startsWith("shown "))
                shownMs = double(line.mid(6).toLongLong() - started) / 1e6;
            else if (line.startsWith("peak ") && peakMb)
                *peakMb = line.mid(5).toDouble();
        }
        return shownMs;
    };
    for (int run = 0; run < runs; ++run) {
        const double floor = shownAfter(QStringLiteral("minimal-window"), nullptr);
        double peak = 0;
        const double program = shownAfter(QStringLiteral("start-up"), &peak);
        startUp.add(program, {floor});
        memory.add(peak);
    }
    bool met = startUp.report(QStringLiteral("<= 1.3"), startUp.ratio() <= 1.3);
    met &= memory.report(QStringLiteral("<= 80 MB"), memory.median() <= 80);
    return met;
}

const bool registered =
    registerGroup({10, QStringLiteral("commands"), QStringLiteral("bulk commands on a full sheet"), &measureBulkCommands})
    && registerGroup({30, QStringLiteral("start-up"), QStringLiteral("start-up and peak memory"), &measureStartUp});

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--child")) {
        try {
            return runChild(arguments[2], arguments.mid(3));
        } catch (const std::exception &error) {
            QTextStream(stderr) << "talm-bench: " << error.what() << Qt::endl;
            return 2;
        }
    }

    QStringList groupNames;
    for (const BenchGroup &group : benchGroups())
        groupNames << QStringLiteral("%1 (%2)").arg(group.name, group.what);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the program against its performance targets, beside "
                                                    "floors measured in the same run."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Runs of every measure, instead of each one's usual count."),
                                  QStringLiteral("n"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Measure these groups only (comma-separated): ") + groupNames.join(QStringLiteral(", ")),
                                  QStringLiteral("groups"));
    const QCommandLineOption fullFlood(QStringLiteral("full-flood"),
                                       QStringLiteral("The memory figure's flood lasts 10 minutes instead of 60 s."));
    parser.addOptions({runs, only, fullFlood});
    parser.process(app);

    try {
        BenchOptions options;
        options.runs = parser.isSet(runs) ? std::max(1, parser.value(runs).toInt()) : 0;
        options.fullFlood = parser.isSet(fullFlood);
        options.self = QCoreApplication::applicationFilePath();
        const QStringList chosen = parser.value(only).split(u',', Qt::SkipEmptyParts);
        for (const QString &name : chosen)
            if (std::none_of(benchGroups().begin(), benchGroups().end(),
                             [&](const BenchGroup &group) { return group.name == name; }))
                throw std::runtime_error("no group " + name.toStdString() + "; --help lists them");
        QTextStream(stdout) << "talm-bench on " << machine() << Qt::endl;
        bool met = true;
        for (const BenchGroup &group : benchGroups())
            if (chosen.isEmpty() || chosen.contains(group.name))
                met &= group.run(options);
        QTextStream(stdout) << (met ? "Every target met." : "Some targets missed.") << Qt::endl;
        return met ? 0 : 1;
    } catch (const std::exception &error) {
        QTextStream(stderr) << "talm-bench: " << error.what() << Qt::endl;
        return 2;
    }
}
