#pragma once
// Readings through the real serial component into the shown sheet: how many a
// second it keeps up with, and how soon each one lands in its cell.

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

// For each record, in milliseconds: from its last byte written to its cell
// holding its value, and the part of that from the port's read notification
// being handled (the program awake) to the cell.
struct Latencies {
    std::vector<double> total;
    std::vector<double> handling;
};

// Records written at the given pace over a pseudo-terminal of the benchmark's own.
Latencies measureLatencies(BenchSession &session, int count, double recordsPerSecond);
