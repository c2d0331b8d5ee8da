#pragma once
// The simplest windows that show each reading, measured as the program is at
// 45 records a second: ReferenceRecords records, beside a bare reader of the
// same records at the same moments.

constexpr int ReferenceRecords = 300;
constexpr double ReferenceRecordsPerSecond = 45;

struct WindowRun {
    double cpuSeconds = 0;      // the main thread's, first write to last record read
    double floorCpuSeconds = 0; // the bare reader's
    bool hostStalled = false;   // BesideReader::stalledByHost
};

// A window with one stock QLineEdit set to each reading.
WindowRun measureLineEditWindow();
