#include "logger/core/RecordSink.h"
#include "logger/core/StopSignals.h"
#include "record/core/LogWriter.h"
#include "ManualClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>

namespace {
link::EnteredRecord reading(int number, qint64 msecs)
{
    link::EnteredRecord record;
    record.msecsSinceEpoch = msecs;
    record.row = number;
    record.col = 1;
    record.value = QStringLiteral("+0%1.000").arg(number);
    record.unit = QStringLiteral("V     ");
    record.counter = QString::number(number);
    record.received = QStringLiteral("DCV   ") + record.value + QStringLiteral(" V     ");
    return record;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

QByteArray readAvailable(int fd)
{
    QByteArray out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        out.append(buffer, n);
    return out;
}

// (unistd.h's link() would clash with the program's namespace link.)
void closeFd(int fd)
{
    QFile file;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        file.close();
}

// The bytes a record's row is in the log: what is printed must be the same.
QByteArray rowOf(const link::EnteredRecord &record)
{
    QByteArray out;
    record::TimeText time;
    record::appendRow(out, record, time);
    return out;
}
} // namespace

// A headless run's records: into the log by the window's policy, on the
// clock the test moves, and printed the moment they are entered.
class TestRecordSink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { logger::ignoreBrokenPipes(); }
    void logAndPrint();
    void printingEndsWithItsReader();
};

void TestRecordSink::logAndPrint()
{
    QTemporaryDir temp;
    ManualClock clock;
    int pipe[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pipe), 0);
    QStringList said;
    auto sink = std::make_unique<logger::RecordSink>(
        temp.filePath("talm"), clock, pipe[1], [&](const QString &line) { said << line; },
        record::LogWriter::Mode::Caller);

    const auto first = reading(1, clock.msecsSinceEpoch());
    sink->enter(first);
    QCOMPARE(readAvailable(pipe[0]), rowOf(first)); // printed at once, not at the log's pace
    const QString log = sink->logPath();
    QVERIFY(!log.isEmpty());
    QCOMPARE(contents(log), record::LogHeader); // the row waits for the write delay
    QCOMPARE(clock.activeAlarms(), 1);
    clock.advance(record::ReadingsLog::WriteDelayMs);
    QCOMPARE(contents(log), record::LogHeader + rowOf(first));
    QVERIFY(QFile::exists(record::markPathFor(log)));
    clock.advance(record::ReadingsLog::SyncDelayMs);
    QCOMPARE(clock.activeAlarms(), 0); // nothing wakes the run while no record comes

    const auto second = reading(2, clock.msecsSinceEpoch());
    sink->enter(second);
    QCOMPARE(readAvailable(pipe[0]), rowOf(second));
    sink->finish();
    QCOMPARE(contents(log), record::LogHeader + rowOf(first) + rowOf(second));
    QVERIFY(!QFile::exists(record::markPathFor(log)));
    QCOMPARE(clock.activeAlarms(), 0);
    sink->enter(reading(3, clock.msecsSinceEpoch())); // after the end: taken nowhere
    QCOMPARE(readAvailable(pipe[0]), QByteArray());
    sink.reset();
    QCOMPARE(contents(log), record::LogHeader + rowOf(first) + rowOf(second));
    QCOMPARE(said, QStringList());
    closeFd(pipe[0]);
    closeFd(pipe[1]);
}

void TestRecordSink::printingEndsWithItsReader()
{
    QTemporaryDir temp;
    ManualClock clock;
    int pipe[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pipe), 0);
    QStringList said;
    logger::RecordSink sink(temp.filePath("talm"), clock, pipe[1], [&](const QString &line) { said << line; },
                            record::LogWriter::Mode::Caller);
    closeFd(pipe[0]); // as `talm-log --print | head -1` once head is done
    sink.enter(reading(1, clock.msecsSinceEpoch()));
    sink.enter(reading(2, clock.msecsSinceEpoch()));
    QCOMPARE(said.size(), 1); // said once, not at every record
    QVERIFY2(said[0].startsWith("Standard output cannot be written"), qPrintable(said[0]));
    const QString log = sink.logPath();
    sink.finish();
    QCOMPARE(contents(log), record::LogHeader + rowOf(reading(1, clock.msecsSinceEpoch()))
                                + rowOf(reading(2, clock.msecsSinceEpoch())));
    closeFd(pipe[1]);
}

QTEST_GUILESS_MAIN(TestRecordSink)
#include "tst_recordsink.moc"
