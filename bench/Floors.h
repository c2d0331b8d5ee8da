#pragma once
// The floors: the simplest programs that do the program's work, measured
// beside it in the same run. Each reads the same kind of line, or writes and
// reads the same bytes, and does nothing more.

#include <QByteArray>
#include <QString>

// Records per second from the first read to the last, of the simulated
// instrument sending count records as fast as it writes, read by poll and read.
double plainReaderThroughput(int count);
// The same, read by a QSerialPort at each readyRead.
double bareSerialPortThroughput(int count);

// Seconds of this thread's processor time while a QSerialPort reads count
// records written at a pace, from the first write to the last record read.
double bareSerialPortCpu(int count, double recordsPerSecond);

// Milliseconds from a burst of count records written at once to its last
// byte read by poll and read.
double plainReaderBurstMs(int count);

// Milliseconds to write the bytes to a new file beside path, flush them to the
// disk (fdatasync) and rename the file to path.
double rawWriteMs(const QByteArray &bytes, const QString &path);
// Milliseconds to read the file and split it into lines and comma-separated cells.
double rawReadSplitMs(const QString &path);
