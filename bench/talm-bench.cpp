// The benchmark: the program's bulk commands on a full sheet, reception from
// the simulated instrument, start-up and memory, each measured over repeated
// runs on the offscreen platform with the main window shown. Each figure is
// one line: its median, its spread and its target. Run it by scripts/bench.sh.

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Reception.h"
#include "bench/TrendDrawing.h"
#include "forms/Form1.h"
#include "sheet/core/SheetCells.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

const QString Reading = QStringLiteral("+12.345");
constexpr int DataCells = sheet::LastDataRow * sheet::LastDataCol;
const QString StartUpRun = QStringLiteral("start-up-run");

qint64 monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The "VmHWM" line of /proc/self/status: the peak resident set, in kB.
double peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble();
    return 0;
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

// Start-up, then every bulk command once on a full sheet; prints when the window
// was shown and the peak resident memory at the end.
int startUpRun()
{
    BenchSession session;
    const qint64 shown = monotonicNanoseconds();
    for (const MeasuredCommand &command : bulkCommands(fullClipboardText()))
        runMeasuredCommand(session, command);
    QTextStream(stdout) << "shown " << shown << "\npeak " << peakResidentKilobytes() << Qt::endl;
    return 0;
}

bool measureBulkCommands(int runs)
{
    BenchSession session;
    bool met = true;
    for (const MeasuredCommand &command : bulkCommands(fullClipboardText())) {
        Figure figure(command.name, QStringLiteral("ms"));
        runMeasuredCommand(session, command); // warm-up: first use of files, clipboard and fonts
        for (int run = 0; run < runs; ++run)
            figure.add(runMeasuredCommand(session, command));
        met &= figure.report(QStringLiteral("<= 30 ms"), figure.median() <= 30);
    }
    return met;
}

bool measureReception(int runs)
{
    BenchSession session;
    Figure rate(QStringLiteral("Reception, as fast as written"), QStringLiteral("records/s"));
    Figure wrong(QStringLiteral("Reception, records lost or doubled"), QStringLiteral("records"));
    for (int run = 0; run < runs; ++run) {
        const ThroughputRun result = measureThroughput(session, DataCells);
        rate.add(result.recordsPerSecond);
        wrong.add(result.lost + result.doubled);
    }
    bool met = rate.report(QStringLiteral(">= 5000 records/s"), rate.median() >= 5000);
    met &= wrong.report(QStringLiteral("0"), wrong.largest() == 0);

    Figure median(QStringLiteral("Latency at 45 records/s, median"), QStringLiteral("ms"));
    Figure p99(QStringLiteral("Latency at 45 records/s, 99th pct"), QStringLiteral("ms"));
    Figure handlingP99(QStringLiteral("  of it handling, 99th pct"), QStringLiteral("ms"));
    for (int run = 0; run < runs; ++run) {
        const Latencies latencies = measureLatencies(session, 450, 45);
        Figure total{QString(), QString()}, handling{QString(), QString()};
        for (std::size_t record = 0; record < latencies.total.size(); ++record) {
            total.add(latencies.total[record]);
            handling.add(latencies.handling[record]);
        }
        median.add(total.median());
        p99.add(total.percentile(99));
        handlingP99.add(handling.percentile(99));
    }
    median.report();
    met &= p99.report(QStringLiteral("<= 2 ms"), p99.median() <= 2);
    handlingP99.report();
    return met;
}

// Each run is a fresh process: from its start to the main window painted, and
// its peak memory after the bulk commands on a full sheet.
bool measureStartUp(const QString &self, int runs)
{
    Figure startUp(QStringLiteral("Start-up to main window shown"), QStringLiteral("ms"));
    Figure memory(QStringLiteral("Peak resident memory, full sheet"), QStringLiteral("MB"));
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        const qint64 started = monotonicNanoseconds();
        child.start(self, {QStringLiteral("--") + StartUpRun});
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            throw std::runtime_error("a start-up run failed: " + child.readAllStandardError().toStdString());
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("shown "))
                startUp.add(double(line.mid(6).toLongLong() - started) / 1e6);
            else if (line.startsWith("peak "))
                memory.add(line.mid(5).toDouble() / 1024);
        }
    }
    bool met = startUp.report(QStringLiteral("<= 300 ms"), startUp.median() <= 300);
    met &= memory.report(QStringLiteral("<= 80 MB"), memory.median() <= 80);
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the program against its performance targets."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Runs of every measure, instead of 15 of each bulk command, 5 of "
                                                 "each reception measure and 10 start-ups."),
                                  QStringLiteral("n"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Measure one group: commands, reception, trend or start-up."),
                                  QStringLiteral("group"));
    QCommandLineOption startUpChild(StartUpRun);
    startUpChild.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({runs, only, startUpChild});
    parser.process(app);

    try {
        if (parser.isSet(startUpChild))
            return startUpRun();
        const int chosenRuns = parser.isSet(runs) ? std::max(1, parser.value(runs).toInt()) : 0;
        const auto runsOr = [&](int usual) { return chosenRuns > 0 ? chosenRuns : usual; };
        const QString group = parser.value(only);
        if (!group.isEmpty() && !QStringList{"commands", "reception", "trend", "start-up"}.contains(group))
            throw std::runtime_error("--only takes commands, reception, trend or start-up");
        QTextStream(stdout) << "talm-bench on " << machine() << Qt::endl;
        bool met = true;
        if (group.isEmpty() || group == QLatin1String("commands"))
            met &= measureBulkCommands(runsOr(15));
        if (group.isEmpty() || group == QLatin1String("reception"))
            met &= measureReception(runsOr(5));
        if (group.isEmpty() || group == QLatin1String("trend"))
            met &= measureTrendDrawing(runsOr(15));
        if (group.isEmpty() || group == QLatin1String("start-up"))
            met &= measureStartUp(QCoreApplication::applicationFilePath(), runsOr(10));
        QTextStream(stdout) << (met ? "Every target met." : "Some targets missed.") << Qt::endl;
        return met ? 0 : 1;
    } catch (const std::exception &error) {
        QTextStream(stderr) << "talm-bench: " << error.what() << Qt::endl;
        return 2;
    }
}
