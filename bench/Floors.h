#pragma once
// The floors: the simplest programs that do the program's work, measured
// beside it in the same run. Each reads the same kind of line, or writes and
// reads the same bytes, and does nothing more.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Records per second from the first read to the last, of the simulated
// instrument sending count records as fast as it writes, read by poll and read.
double plainReaderThroughput(int count);
// The same, read by a QSerialPort at each readyRead.
double bareSerialPortThroughput(int count);

// A QSerialPort on a thread of its own, reading count records from a line
// while the program reads the same records, written at the same moments, from
// another: its processor time is measured under whatever else the machine is
// doing at those moments, as the program's is.
class BesideReader {
public:
    // Noted, the reader also reads its processor time at each wake-up, a
    // microsecond or two of its own, so that stalledByHost can tell.
    enum class WakeUps { Unnoted, Noted };
    // Returns with the port open and the clock started.
    BesideReader(const QString &path, int count, WakeUps wakeUps = WakeUps::Unnoted);
    ~BesideReader();
    BesideReader(const BesideReader &) = delete;
    BesideReader &operator=(const BesideReader &) = delete;
    // Seconds of the reader's thread's processor time, from its start to the
    // last record read; waits for that. Throws if records were lost.
    double cpuSeconds();
    // Whether the host stalled the reading of the line: with wake-ups noted,
    // their mean processor time over one and a half times their median. A
    // wake-up that reads one record takes 20 to 200 us here; at times the host
    // bills some of them 3 to 15 ms of system time, the program's reading of its
    // own line as much, which drives their ratio towards 1. Waits for the reader.
    bool stalledByHost();

private:
    struct Run;
    std::unique_ptr<Run> m_run;
};

// The runs of a measure taken beside a BesideReader, leaving out those the host
// stalled: measureOnce runs the measure once and tells whether the host stalled
// it; it is called until runs were kept, or as many were stalled.
class UnstalledRuns {
public:
    UnstalledRuns(int runs, const std::function<bool()> &measureOnce);
    bool anyKept() const { return m_kept > 0; }
    // "  runs stalled by the host, left out  s of n", when any was.
    void reportLeftOut() const;
    // The line that stands for a measure's figures when every run was stalled, then the left-out line.
    void reportAllStalled(const QString &measure) const;

private:
    int m_kept = 0, m_stalled = 0;
};

// Milliseconds from a burst of count records written at once to its last
// byte read by poll and read.
double plainReaderBurstMs(int count);

// Milliseconds to write the bytes to a new file beside path, flush them to the
// disk (fdatasync) and rename the file to path.
double rawWriteMs(const QByteArray &bytes, const QString &path);
// Milliseconds to read the file and split it into lines and comma-separated cells.
double rawReadSplitMs(const QString &path);
