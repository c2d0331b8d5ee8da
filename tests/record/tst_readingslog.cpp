#include "record/core/LogFormat.h"
#include "record/core/ReadingsLog.h"
#include "record/core/Recovery.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

namespace {
// 2026-12-13 09:30:05.123 UTC.
constexpr qint64 Moment = 1797154205123;

link::EnteredRecord reading(int row, int col, const QString &value, qint64 msecs = Moment)
{
    link::EnteredRecord record;
    record.msecsSinceEpoch = msecs;
    record.row = row;
    record.col = col;
    record.value = value;
    record.unit = QStringLiteral("mV    ");
    record.counter = QString::number(row);
    record.received = QStringLiteral("DCV   ") + QString(value).replace(u',', u'.') + QStringLiteral(" mV    \r");
    return record;
}

link::EnteredRecord error(const QString &received)
{
    link::EnteredRecord record;
    record.msecsSinceEpoch = Moment;
    record.row = 3;
    record.col = 101;
    record.value = QStringLiteral("ERR");
    record.counter = QStringLiteral("7");
    record.received = received;
    return record;
}

void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}
} // namespace

// A log in a temporary folder, on the caller's thread, with a clock the test moves.
struct LogFixture {
    explicit LogFixture(const QString &sub = QStringLiteral("talm"))
        : folder(temp.filePath(sub)),
          log(folder, QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5)), record::LogWriter::Mode::Caller,
              [this] { return now; })
    {
    }
    QString path() { return log.writer().logPath(); }
    QByteArray row(const link::EnteredRecord &record)
    {
        QByteArray out;
        record::TimeText time;
        record::appendRow(out, record, time);
        return out;
    }

    QTemporaryDir temp;
    QString folder;
    qint64 now = 0;
    record::ReadingsLog log;
};

class TestReadingsLog : public QObject {
    Q_OBJECT
private slots:
    void init() { setZone("CET-1"); }
    void rows_data();
    void rows();
    void localTime_data();
    void localTime();
    void fileAndHeader();
    void writesAfter50msAndSyncsWithinASecond();
    void steadyPaceNeedsNoWakeUp_data();
    void steadyPaceNeedsNoWakeUp();
    void aFullBufferIsWrittenAtOnce();
    void folderThatCannotBeMade();
    void rowCutByAFailedWriteIsEnded();
    void markWhileRunning();
    void ownThread();
};

void TestReadingsLog::rows_data()
{
    QTest::addColumn<link::EnteredRecord>("record");
    QTest::addColumn<QByteArray>("row");
    const QByteArray time = "2026-12-13T10:30:05.123+01:00,";
    QTest::newRow("reading: its closing CR left out") << reading(1, 1, "+12.345")
                                                      << time + "1,1,+12.345,mV    ,1,DCV   +12.345 mV    \r\n";
    QTest::newRow("comma reading quoted") << reading(400, 100, "+12,345")
                                          << time + "400,100,\"+12,345\",mV    ,400,DCV   +12.345 mV    \r\n";
    QTest::newRow("ERR keeps the bad record whole, quoted")
        << error("DCV   +12.345 mV    \n") << time + "3,101,ERR,,7,\"DCV   +12.345 mV    \n\"\r\n";
    QTest::newRow("ERR with CR and a quote") << error("1\"2\r3") << time + "3,101,ERR,,7,\"1\"\"2\r3\"\r\n";
    QTest::newRow("UTF-8") << error(QStringLiteral("µ測定")) << time + "3,101,ERR,,7,\xc2\xb5\xe6\xb8\xac\xe5\xae\x9a\r\n";
    link::EnteredRecord guard = reading(401, 5, "-0.0001");
    guard.counter = QStringLiteral("0");
    QTest::newRow("guard row, counter as shown") << guard << time + "401,5,-0.0001,mV    ,0,DCV   -0.0001 mV    \r\n";
}

void TestReadingsLog::rows()
{
    QFETCH(link::EnteredRecord, record);
    QFETCH(QByteArray, row);
    QByteArray out;
    record::TimeText time;
    record::appendRow(out, record, time);
    QCOMPARE(out, row);
    // A row goes after the rows before it, however much room was left.
    out.squeeze();
    record::appendRow(out, record, time);
    QCOMPARE(out, row + row);
}

void TestReadingsLog::localTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("UTC") << QByteArray("UTC0") << Moment << QByteArray("2026-12-13T09:30:05.123+00:00");
    QTest::newRow("a quarter-hour offset") << QByteArray("NPT-5:45") << Moment
                                           << QByteArray("2026-12-13T15:15:05.123+05:45");
    QTest::newRow("west of UTC, day before") << QByteArray("XST+11") << Moment
                                             << QByteArray("2026-12-12T22:30:05.123-11:00");
    QTest::newRow("first millisecond of a minute") << QByteArray("UTC0") << qint64(1797154260000)
                                                   << QByteArray("2026-12-13T09:31:00.000+00:00");
    QTest::newRow("summer time begins") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << qint64(1774746000000)
                                        << QByteArray("2026-03-29T03:00:00.000+02:00");
    QTest::newRow("before 1970") << QByteArray("UTC0") << qint64(-1) << QByteArray("1969-12-31T23:59:59.999+00:00");
}

void TestReadingsLog::localTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, msecs);
    QFETCH(QByteArray, text);
    setZone(zone.constData());
    QByteArray out;
    record::TimeText time;
    // The millisecond before fills the cache, which the next minute must not reuse.
    time.append(out, msecs - 1);
    out.clear();
    time.append(out, msecs);
    QCOMPARE(out, text);
}

void TestReadingsLog::fileAndHeader()
{
    LogFixture f;
    QVERIFY(f.path().isEmpty());
    f.log.append(reading(1, 1, "+1.0000"));
    // There from the first record, named by the run's start.
    QCOMPARE(f.path(), f.folder + "/readings-2026-12-13T09-30-05.csv");
    f.now = 50;
    f.log.append(reading(2, 1, "+2.0000"));
    f.log.service();
    QCOMPARE(contents(f.path()), "time,row,column,value,unit,counter,received\r\n" + f.row(reading(1, 1, "+1.0000"))
                                     + f.row(reading(2, 1, "+2.0000")));

    // A second copy started in the same second gets a name of its own.
    record::ReadingsLog second(f.folder, QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5)),
                               record::LogWriter::Mode::Caller, [] { return 0; });
    second.append(reading(1, 1, "+3.0000"));
    QCOMPARE(second.writer().logPath(), f.folder + "/readings-2026-12-13T09-30-05-2.csv");
    second.finish();
    QCOMPARE(contents(f.path()).count('\n'), 3);
}

void TestReadingsLog::writesAfter50msAndSyncsWithinASecond()
{
    LogFixture f;
    QCOMPARE(f.log.msUntilDue(), std::nullopt);
    f.now = 1000;
    f.log.append(reading(1, 1, "+1.0000"));
    const qint64 headerOnly = record::LogHeader.size();
    QCOMPARE(QFileInfo(f.path()).size(), headerOnly);
    QCOMPARE(f.log.msUntilDue(), 50);
    // A record soon after, and the next as soon expected: both wait for their due.
    f.now = 1010;
    f.log.append(reading(2, 1, "+2.0000"));
    f.now = 1049;
    f.log.service();
    QCOMPARE(QFileInfo(f.path()).size(), headerOnly);
    QCOMPARE(f.log.msUntilDue(), 1);
    f.now = 1050;
    f.log.service();
    QCOMPARE(contents(f.path()).count('\n'), 3);
    // The sync is due a second after the oldest record not yet on disk.
    QCOMPARE(f.log.msUntilDue(), 950);
    QCOMPARE(f.log.writer().syncCount(), 0);
    // After a pause the next record is not expected within 50 ms: it is written at once.
    f.now = 1500;
    f.log.append(reading(3, 1, "+3.0000"));
    QCOMPARE(contents(f.path()).count('\n'), 4);
    QCOMPARE(f.log.msUntilDue(), 500);
    f.now = 1999;
    f.log.service();
    QCOMPARE(f.log.writer().syncCount(), 0);
    QCOMPARE(f.log.msUntilDue(), 1);
    f.now = 2000;
    f.log.service();
    QCOMPARE(f.log.writer().syncCount(), 1);
    QCOMPARE(f.log.msUntilDue(), std::nullopt);
    // Nothing new: nothing to sync.
    f.now = 5000;
    f.log.service();
    QCOMPARE(f.log.writer().syncCount(), 1);
    // Nor within a second: it is synced at once too.
    f.log.append(reading(4, 1, "+4.0000"));
    QCOMPARE(f.log.writer().syncCount(), 2);
    QCOMPARE(contents(f.path()).count('\n'), 5);
    QCOMPARE(f.log.msUntilDue(), std::nullopt);
}

void TestReadingsLog::steadyPaceNeedsNoWakeUp_data()
{
    QTest::addColumn<qint64>("interval");
    QTest::newRow("4,388 a second") << qint64(0);
    QTest::newRow("every ms") << qint64(1);
    QTest::newRow("45 a second") << qint64(22);
    QTest::newRow("just under the write delay") << qint64(49);
    QTest::newRow("the write delay") << qint64(50);
    QTest::newRow("10 a second") << qint64(100);
    QTest::newRow("every 2 s") << qint64(2000);
}

// Records at a steady pace, the log never serviced between them: nothing
// falls due before the next record, and nothing is later than promised.
void TestReadingsLog::steadyPaceNeedsNoWakeUp()
{
    QFETCH(qint64, interval);
    LogFixture f;
    const qint64 start = 1000;
    const int count = interval == 0 ? 4000 : int(std::min<qint64>(200, 10000 / interval));
    qint64 lastSync = start;
    int syncs = 0, writtenRows = 0, writes = 0;
    for (int k = 0; k < count; ++k) {
        f.now = start + k * interval;
        f.log.append(reading(k + 1, 1, "+1.0000"));
        const int rows = int(contents(f.path()).count('\n')) - 1;
        if (rows != writtenRows)
            ++writes;
        writtenRows = rows;
        if (f.log.writer().syncCount() != syncs) {
            syncs = f.log.writer().syncCount();
            lastSync = f.now;
        }
        // The first record gives no pace: it may wait for its due.
        if (k > 0 && interval > 0) {
            const auto due = f.log.msUntilDue();
            QVERIFY2(!due || *due > interval, qPrintable(QString::number(k)));
            // The oldest row waiting now would still be written in time at the next record.
            const qint64 oldestWaiting = start + writtenRows * interval;
            QVERIFY(writtenRows == k + 1 || oldestWaiting + record::ReadingsLog::WriteDelayMs > f.now + interval);
            QVERIFY(f.now - lastSync < record::ReadingsLog::SyncDelayMs);
        }
    }
    // Rows are gathered, not written one at a time, where records come faster than the delay.
    if (interval < record::ReadingsLog::WriteDelayMs / 2)
        QVERIFY2(writes < count / 2, qPrintable(QString::number(writes)));
}

void TestReadingsLog::aFullBufferIsWrittenAtOnce()
{
    LogFixture f;
    const qint64 rowSize = f.row(reading(1, 1, "+1.0000")).size();
    int rows = 0;
    while (rows * rowSize < record::ReadingsLog::BufferBytes) {
        f.log.append(reading(1, 1, "+1.0000"));
        ++rows;
        if (rows * rowSize < record::ReadingsLog::BufferBytes)
            QCOMPARE(QFileInfo(f.path()).size(), qint64(record::LogHeader.size()));
    }
    QCOMPARE(QFileInfo(f.path()).size(), record::LogHeader.size() + rows * rowSize);
    QCOMPARE(f.log.msUntilDue(), 1000);
}

void TestReadingsLog::folderThatCannotBeMade()
{
    // As root, permissions stop nothing: a file where the folder should be does.
    LogFixture f(QStringLiteral("state/talm"));
    QFile blocker(f.temp.filePath("state"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    f.log.append(reading(1, 1, "+1.0000"));
    f.now = 50;
    f.log.service();
    const auto failure = f.log.writer().takeFailure();
    QVERIFY(failure);
    QCOMPARE(failure->folder, f.folder);
    QCOMPARE(failure->reason, QStringLiteral("Not a directory"));
    // One message for the failure, however many records follow.
    for (int row = 2; row < 5; ++row) {
        f.now += 50;
        f.log.append(reading(row, 1, "+1.0000"));
        f.log.service();
    }
    f.now += 50;
    f.log.service();
    QCOMPARE(f.log.writer().takeFailure(), std::nullopt);

    // Tried again when told: from then on the records are there.
    QVERIFY(QFile::remove(f.temp.filePath("state")));
    f.log.writer().retry();
    f.log.append(reading(5, 1, "+5.0000"));
    f.now += 50;
    f.log.service();
    QCOMPARE(f.log.writer().takeFailure(), std::nullopt);
    QCOMPARE(contents(f.path()), record::LogHeader + f.row(reading(5, 1, "+5.0000")));
}

// A write that fails part-way (here at a file size limit, which binds root
// too) leaves a row cut short; the log tried again ends it before new rows.
void TestReadingsLog::rowCutByAFailedWriteIsEnded()
{
    LogFixture f;
    f.log.append(reading(1, 1, "+1.0000"));
    f.now = 50;
    f.log.service();
    const QByteArray before = record::LogHeader + f.row(reading(1, 1, "+1.0000"));
    QCOMPARE(contents(f.path()), before);

    const QByteArray cutRow = f.row(reading(2, 1, "+2.0000"));
    const qsizetype kept = cutRow.indexOf("+2.") + 2; // time, row and column, and the value's first two bytes
    {
        FileSizeLimit limit(before.size() + kept);
        QVERIFY(limit.isSet());
        f.log.append(reading(2, 1, "+2.0000"));
        f.now = 100;
        f.log.service();
    }
    const auto failure = f.log.writer().takeFailure();
    QVERIFY(failure);
    QCOMPARE(failure->reason, QStringLiteral("File too large"));
    QCOMPARE(contents(f.path()), before + cutRow.left(kept));

    f.log.writer().retry();
    f.log.append(reading(3, 1, "+3.0000"));
    f.now = 150;
    f.log.service();
    QCOMPARE(f.log.writer().takeFailure(), std::nullopt);
    QCOMPARE(contents(f.path()), before + cutRow.left(kept) + "\r\n" + f.row(reading(3, 1, "+3.0000")));

    // Recovery takes both whole rows and leaves the cut one out.
    const auto run = record::readLog(f.path());
    QVERIFY(run);
    QCOMPARE(run->records, 2);
    QCOMPARE(run->readings, 2);
    QCOMPARE(run->cells.size(), 2);
    QCOMPARE(run->cells.value(record::LoggedCell{1, 1}), QStringLiteral("+1.0000"));
    QCOMPARE(run->cells.value(record::LoggedCell{3, 1}), QStringLiteral("+3.0000"));
    QCOMPARE(run->lastRow, 3);
    QCOMPARE(run->lastCounter, QStringLiteral("3"));
}

void TestReadingsLog::markWhileRunning()
{
    LogFixture f;
    f.log.append(reading(1, 1, "+1.0000"));
    const QString mark = record::markPathFor(f.path());
    QVERIFY(QFile::exists(mark));
    f.log.finish();
    QVERIFY(!QFile::exists(mark));
    // The end writes what waited, and the log stays.
    QCOMPARE(contents(f.path()).count('\n'), 2);
    f.log.append(reading(2, 1, "+2.0000"));
    QCOMPARE(contents(f.path()).count('\n'), 2);
}

void TestReadingsLog::ownThread()
{
    QTemporaryDir temp;
    qint64 now = 0;
    record::ReadingsLog log(temp.path(), QDateTime::currentDateTime(), record::LogWriter::Mode::OwnThread,
                            [&now] { return now; });
    for (int row = 1; row <= 1000; ++row)
        log.append(reading(row, 1, "+1.0000"));
    now = 1000;
    log.service();
    QTRY_COMPARE(log.writer().syncCount(), 1);
    log.finish();
    QCOMPARE(contents(log.writer().logPath()).count('\n'), 1001);
    QVERIFY(!QFile::exists(record::markPathFor(log.writer().logPath())));
}

QTEST_GUILESS_MAIN(TestReadingsLog)
#include "tst_readingslog.moc"
