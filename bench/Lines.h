#pragma once
// What the reception measures share: numbered records, the lines that carry
// them, and the time the main thread spent on the processor.

#include "tools/PseudoTerminal.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

constexpr int RecordBytes = 21;

// The instrument's values count the records: "+00.001" is record 1.
QString recordValue(int number);
// 0 for a text that is no record's value.
int recordNumber(const QString &value);
QByteArray instrumentRecord(int number);
// Records from..to, one after the other.
QByteArray instrumentRecords(int from, int to);

// Seconds the calling thread has run, in user and system mode.
double threadCpuSeconds();

double msBetween(Clock::time_point from, Clock::time_point to);

// A pseudo-terminal the benchmark writes as the instrument.
class InstrumentLine {
public:
    InstrumentLine();
    QString slavePath() const { return m_line.slavePath(); }
    // All of the bytes, waiting while the line is full unless stop is set
    // meanwhile; the moment just before the first was written.
    Clock::time_point send(const QByteArray &bytes, const std::atomic<bool> *stop = nullptr);
    // What the program wrote to the instrument, waiting up to waitMs for it; empty when nothing came.
    QByteArray receive(int waitMs);

private:
    PseudoTerminal m_line;
};

// Writes records 1..count on the line from a thread of its own, at a pace
// (records per second), after a tenth of a second.
class PacedWriter {
public:
    // Without noteTimes, written() stays empty (a long flood).
    PacedWriter(InstrumentLine &line, int count, double recordsPerSecond, bool noteTimes = true);
    // Each record on every line, one right after the other, which line first taking turns.
    PacedWriter(const std::vector<InstrumentLine *> &lines, int count, double recordsPerSecond,
                bool noteTimes = true);
    ~PacedWriter() { stop(); }
    void join();
    // Ends the writing, also while a line is full because nothing reads it.
    void stop();
    // When each record's write on the first line began (index: its number).
    const std::vector<Clock::time_point> &written() const { return m_written; }

private:
    std::vector<Clock::time_point> m_written;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The simulated instrument sending count records as fast as it can write.
class InstrumentProcess {
public:
    explicit InstrumentProcess(int count);
    ~InstrumentProcess();
    QString device() const { return m_device; }

private:
    class QProcess *m_process;
    QString m_device;
};

// Runs the event loop until done, or until progress has not moved for three
// seconds (counted from the start too): what has not come by then is lost.
void runUntil(const std::function<bool()> &done, const std::function<long()> &progress);
