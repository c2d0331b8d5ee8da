// Start-up to the main window's first paint, beside a minimal window with a
// menu and a table of the sheet's size, each a fresh process; and the peak
// memory after every bulk command on a full sheet.

#include "bench/BenchSession.h"
#include "bench/Commands.h"
#include "bench/Figures.h"
#include "bench/Groups.h"
#include "bench/PaintWatch.h"
#include "sheet/core/SheetCells.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableView>
#include <QTextStream>

#include <chrono>

namespace {

qint64 monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Start-up, then every bulk command once on a full sheet; prints when the window
// was shown and the peak resident memory at the end.
int startUpRun(const QStringList &)
{
    BenchSession session;
    const qint64 shown = monotonicNanoseconds();
    for (const MeasuredCommand &command : bulkCommands())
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

const bool registered = registerGroup(
    {30, QStringLiteral("start-up"), QStringLiteral("start-up and peak memory"), &measureStartUp});

} // namespace
