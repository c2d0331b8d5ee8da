// Readings as fast as the simulated instrument writes them, beside plain
// readers of the same kind of line: how many a second, and none lost or doubled.

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/Receiving.h"
#include "sheet/core/SheetCells.h"

namespace {

constexpr int DataCells = sheet::LastDataRow * sheet::LastDataCol;

bool measureReception(const BenchOptions &options)
{
    const int runs = options.runsOr(5);
    BenchSession session;
    bool met = true;

    Comparison rate(QStringLiteral("Reception, as fast as written"), QStringLiteral("records/s"),
                    {QStringLiteral("plain poll/read reader"), QStringLiteral("bare QSerialPort reader")});
    Figure wrong(QStringLiteral("Reception, records lost or doubled"), QStringLiteral("records"));
    for (int run = 0; run < runs; ++run) {
        const double plain = plainReaderThroughput(DataCells);
        const double bare = bareSerialPortThroughput(DataCells);
        const ThroughputRun result = measureThroughput(session, DataCells);
        rate.add(result.recordsPerSecond, {plain, bare});
        wrong.add(result.lost + result.doubled);
    }
    met &= rate.report(QStringLiteral(">= 0.5"), rate.ratio() >= 0.5);
    met &= wrong.report(QStringLiteral("0"), wrong.largest() == 0);
    return met;
}

const bool registered =
    registerGroup({20, QStringLiteral("reception"), QStringLiteral("readings as fast as written, beside plain readers"),
                   &measureReception});

} // namespace
