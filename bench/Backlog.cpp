// A backlog of records as large as the port holds, taken while the window
// stays served: the longest time the main thread is held between two turns of
// its event loop.

#include "bench/BenchSession.h"
#include "bench/Figures.h"
#include "bench/Groups.h"
#include "bench/Lines.h"
#include "bench/Receiving.h"

#include <cstdio>

namespace {

bool measureBacklogs(const BenchOptions &options)
{
    const int runs = options.runsOr(3);
    const int count = (1 << 20) / RecordBytes;
    BenchSession session;

    Figure hold(QStringLiteral("1 MiB backlog, longest main-thread hold"), QStringLiteral("ms"));
    Figure backlog(QStringLiteral("  most waiting in the port"), QStringLiteral("KiB"));
    for (int run = 0; run < runs; ++run) {
        const BacklogRun measured = measureBacklog(session, count);
        hold.add(measured.longestHoldMs);
        backlog.add(measured.largestBacklogBytes / 1024.0);
    }
    const bool met = hold.report(QStringLiteral("<= 20 ms"), hold.median() <= 20);
    backlog.report();
    return met;
}

const bool registered = registerGroup({26, QStringLiteral("backlog"),
                                       QStringLiteral("a 1 MiB backlog taken in slices"), &measureBacklogs});

} // namespace
