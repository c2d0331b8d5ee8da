#pragma once
// Readings through the real serial component into the shown sheet: how many a
// second it keeps up with, how soon each one lands in its cell, and the
// processor time it costs. The groups reception, paced and burst measure with these.

#include <functional>
#include <vector>

class BenchSession;

struct ThroughputRun {
    double recordsPerSecond = 0;
    int lost = 0;    // records sent that no cell holds
    int doubled = 0; // records held by more than one cell
};

// The simulated instrument (talm-instrument) sends count records as fast as it
// can write them; the sheet is emptied first and the cursor put on its first cell.
ThroughputRun measureThroughput(BenchSession &session, int count);

// Records written at a pace over a pseudo-terminal of the benchmark's own. For
// each record, in milliseconds: from its write to its entry into the sheet, and
// the part of that from the port's read notification being handled (the
// program awake) to the entry; and the main thread's processor time from the
// first write to the last entry. The same records are written at the same
// moments on a second line, which a bare QSerialPort reads on a thread of its
// own: its processor time is the floor. Watched, the floor also tells whether
// the host stalled the reading of the lines (BesideReader::stalledByHost).
struct PacedRun {
    std::vector<double> total;
    std::vector<double> handling;
    double cpuSeconds = 0;
    double floorCpuSeconds = 0;
    bool hostStalled = false;
};
// ready, when given, runs once the port is open and before anything is measured.
PacedRun measurePaced(BenchSession &session, int count, double recordsPerSecond, bool watchHostStalls = false,
                      const std::function<void()> &ready = {});

// Milliseconds from count records written at once to the last of them entered.
double measureBurst(BenchSession &session, int count);

// Records written at once; the first one's handler runs an event loop until
// the rest waits in the port (up to the 1 MiB its buffer holds).
struct BacklogRun {
    double longestHoldMs = 0; // the longest time between two turns of the event loop while they were taken
    int largestBacklogBytes = 0; // the most that waited in the port at a turn
};
BacklogRun measureBacklog(BenchSession &session, int count);
