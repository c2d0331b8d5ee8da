// Readings at the line rates of 9600 and 921,600 baud: the processor time the
// program's main thread takes per record, beside a bare reader of the same
// records at the same moments, and how soon each record is entered. At 45 a
// second any widget window pays for a repaint per reading what the bare reader
// pays for the reading itself; there the program is judged against the window
// with one QLineEdit, measured in the same run, each beside its own reader.

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/Receiving.h"
#include "bench/ReferenceWindows.h"

namespace {

bool measurePacedReception(const BenchOptions &options)
{
    const int runs = options.runsOr(5);
    BenchSession session;
    bool met = true;

    // The line rates of 9600 and 921,600 baud: 45 and 4,388 records a second.
    struct Pace {
        double recordsPerSecond;
        int count;
        // The CPU ratio's target: to the bare reader, or at 45 a second to the
        // QLineEdit window's own ratio to its reader.
        double target;
        bool besideLineEdit;
        // Only at 45 a second, where the lines rest between records, were host
        // stalls seen: a run they hit reads a ratio near 1 (see
        // BesideReader::stalledByHost). Such a run is left out and run again,
        // at most as many times as there are runs.
        bool watchHostStalls;
    };
    for (const Pace pace : {Pace{45, ReferenceRecords, 1.2, true, true}, Pace{4388, 13164, 2, false, false}}) {
        const QString at = QStringLiteral(" at %1 records/s").arg(pace.recordsPerSecond);
        Comparison cpu(QStringLiteral("CPU per record") + at, QStringLiteral("us"),
                       {QStringLiteral("QSerialPort reader alongside")});
        Figure median(QStringLiteral("Latency") + at + QStringLiteral(", median"), QStringLiteral("ms"));
        Figure p99(QStringLiteral("Latency") + at + QStringLiteral(", 99th pct"), QStringLiteral("ms"));
        Figure handlingP99(QStringLiteral("  of it handling, 99th pct"), QStringLiteral("ms"));
        Comparison lineEdit(QStringLiteral("CPU per record, a QLineEdit window"), QStringLiteral("us"),
                            {QStringLiteral("QSerialPort reader alongside")});
        Figure overLineEdit(QStringLiteral("  program's ratio over the window's"), QStringLiteral("x"));
        const UnstalledRuns kept(runs, [&] {
            const PacedRun paced = measurePaced(session, pace.count, pace.recordsPerSecond, pace.watchHostStalls);
            if (paced.hostStalled)
                return true;
            const double ratio = paced.cpuSeconds / paced.floorCpuSeconds;
            if (pace.besideLineEdit) {
                const WindowRun window = measureLineEditWindow();
                if (window.hostStalled)
                    return true;
                lineEdit.add(window.cpuSeconds * 1e6 / ReferenceRecords,
                             {window.floorCpuSeconds * 1e6 / ReferenceRecords});
                overLineEdit.add(ratio / (window.cpuSeconds / window.floorCpuSeconds));
            }
            cpu.add(paced.cpuSeconds * 1e6 / pace.count, {paced.floorCpuSeconds * 1e6 / pace.count});
            Figure total{QString(), QString()}, handling{QString(), QString()};
            for (std::size_t record = 0; record < paced.total.size(); ++record) {
                total.add(paced.total[record]);
                handling.add(paced.handling[record]);
            }
            median.add(total.median());
            p99.add(total.percentile(99));
            handlingP99.add(handling.percentile(99));
            return false;
        });
        if (!kept.anyKept()) {
            kept.reportAllStalled(QStringLiteral("CPU per record") + at);
            met = false;
            continue;
        }
        if (pace.besideLineEdit) {
            cpu.report();
            lineEdit.report();
            met &= overLineEdit.report(QStringLiteral("<= %1").arg(pace.target), overLineEdit.median() <= pace.target);
        } else {
            met &= cpu.report(QStringLiteral("<= %1").arg(pace.target), cpu.ratio() <= pace.target);
        }
        kept.reportLeftOut();
        median.report();
        if (pace.recordsPerSecond < 100)
            met &= p99.report(QStringLiteral("<= 2 ms"), p99.median() <= 2);
        else
            p99.report();
        handlingP99.report();
    }
    return met;
}

const bool registered = registerGroup({21, QStringLiteral("paced"),
                                       QStringLiteral("CPU and latency of readings at 45 and 4,388 a second"),
                                       &measurePacedReception});

} // namespace
