// A burst of records in one write, to the last of them entered, beside a
// plain reader's last byte.

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/Receiving.h"

namespace {

bool measureBursts(const BenchOptions &options)
{
    const int runs = options.runsOr(5);
    BenchSession session;

    Comparison burst(QStringLiteral("Burst of 1000 records, write to entered"), QStringLiteral("ms"),
                     {QStringLiteral("plain poll/read reader")});
    for (int run = 0; run < runs; ++run) {
        const double floor = plainReaderBurstMs(1000);
        burst.add(measureBurst(session, 1000), {floor});
    }
    return burst.report(QStringLiteral("<= 5 ms"), burst.program() <= 5, false);
}

const bool registered =
    registerGroup({22, QStringLiteral("burst"), QStringLiteral("a burst of 1,000 readings"), &measureBursts});

} // namespace
