/*
 * Tests crash recovery: readLog turning a run's CSV log into counts, cells and its last record;
 * CrashMark finding marks that no live process holds; and the wording of the recovery question.
 * Logs are written byte by byte through the helpers, so each case controls the quoting, line ends
 * and cut rows exactly. A LogWriter in this process shows that a held mark is never offered.
 */
#include "record/core/CrashMark.h"
#include "record/core/LogWriter.h"
#include "record/core/Recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {
// The same header the writer puts first; every readLog case except the empty file starts with it.
const QByteArray Header = "time,row,column,value,unit,counter,received\r\n";

// Builds one CRLF-ended row with received fixed to "DCV". Fields are not quoted, so callers pass
// only comma-free values.
QByteArray row(int r, int c, const QByteArray &value, const QByteArray &unit, const QByteArray &counter,
               const QByteArray &time = "2026-12-13T10:30:05.123+01:00")
{
    return time + ',' + QByteArray::number(r) + ',' + QByteArray::number(c) + ',' + value + ',' + unit + ','
           + counter + ",DCV\r\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failing QVERIFY here returns from writeFile only; the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which compares equal to an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private slots:
    void readLog_data();
    void readLog();
    void crashedRuns();
    void markOfARunGoingOn();
    void question();
};

void TestRecovery::readLog_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("readings");
    QTest::addColumn<int>("records");
    // Both lists are sorted before comparing, so the order of the cells map does not matter.
    QTest::addColumn<QStringList>("cells"); // "row,col=value", by cell
    // With no records this becomes "0,0  ", where the empty counter and time leave two trailing
    // spaces.
    QTest::addColumn<QString>("last");      // "row,col counter time"

    // readings counts the two values that are not ERR, records counts all three rows, and cell 2,1
    // holds ERR.
    QTest::newRow("readings and an ERR")
        << Header + row(1, 1, "+1.0000", "V     ", "1") + row(2, 1, "ERR", "", "1")
               + row(3, 1, "+3.0000", "V     ", "2", "2026-12-13T10:31:00.000+01:00")
        << 2 << 3 << QStringList{"1,1=+1.0000", "2,1=ERR", "3,1=+3.0000"}
        << "3,1 2 2026-12-13T10:31:00.000+01:00";
    // The same cell twice: both rows count, and the cell keeps the later value.
    QTest::newRow("a later record overwrites the cell")
        << Header + row(5, 5, "+1.0000", "V", "1") + row(5, 5, "+2.0000", "V", "2") << 2 << 2
        << QStringList{"5,5=+2.0000"} << "5,5 2 2026-12-13T10:30:05.123+01:00";
    // Quotes are removed: "+1,5" stays one value, the doubled quote and the CR LF stay inside
    // received, and a quoted counter still reads as 4.
    QTest::newRow("quoted fields, CR LF inside an ERR record")
        << Header + "t,401,101,\"+1,5\",V,\"4\",\"a\r\nb\"\"\"\r\n" + "t,7,2,ERR,,4,\"DCV\n\"\r\n" << 1 << 2
        << QStringList{"401,101=+1,5", "7,2=ERR"} << "7,2 4 t";
    // The unterminated last row is dropped, so the last record and every count come from row 1
    // alone.
    QTest::newRow("the last row cut short by the crash")
        << Header + row(1, 1, "+1.0000", "V", "1") + "2026-12-13T10:30:05.200+01:00,2,1,+2.0" << 1 << 1
        << QStringList{"1,1=+1.0000"} << "1,1 1 2026-12-13T10:30:05.123+01:00";
    // Only the final 1,1 row is taken. The others are skipped: row 402, column 102, a negative
    // row, six fields, a non-numeric row, and any zero row or column.
    QTest::newRow("rows that name no cell, or have other columns")
        << Header + row(402, 1, "+1", "V", "1") + row(1, 102, "+1", "V", "1") + row(-1, 1, "+1", "V", "1")
               + "t,1,1,+1,V,1\r\n" + "t,x,1,+1,V,1,r\r\n" + row(0, 0, "+9", "V", "9") + row(0, 3, "+9", "V", "9")
               + row(3, 0, "+9", "V", "9") + row(1, 1, "+1", "V", "1")
        << 1 << 1 << QStringList{"1,1=+1"} << "1,1 1 2026-12-13T10:30:05.123+01:00";
    // A silent instrument and an unsettled reading leave rows for the log
    // only, naming no cell: the readings around them come back, they do not.
    QTest::newRow("log-only rows between readings")
        << Header + row(1, 1, "+1.0000", "V", "1") + "t,0,0,TIMEOUT,,,\r\n" + "t,0,0,TIMEOUT,,,\r\n"
               + "t,0,0,99.98,g,,S D      99.98 g\r\n" + row(2, 1, "+2.0000", "V", "2", "t2")
               + "t3,0,0,TIMEOUT,,,\r\n"
        << 2 << 2 << QStringList{"1,1=+1.0000", "2,1=+2.0000"} << "2,1 2 t2";
    // The +1.0000 cell counts as a reading although it has no unit; the ERR cell counts only as a
    // record.
    QTest::newRow("cells put back by an earlier recovery: no unit, still readings")
        << Header + "t,1,1,+1.0000,,1,recovered from readings-x.csv\r\n" + "t,2,1,ERR,,1,recovered from readings-x.csv\r\n"
        << 1 << 2 << QStringList{"1,1=+1.0000", "2,1=ERR"} << "2,1 1 t";
    // A header with no rows and an empty file both read as an empty run, not as a failure.
    QTest::newRow("header only") << Header << 0 << 0 << QStringList{} << "0,0  ";
    QTest::newRow("empty file") << QByteArray() << 0 << 0 << QStringList{} << "0,0  ";
}

void TestRecovery::readLog()
{
    QFETCH(QByteArray, log);
    QFETCH(int, readings);
    QFETCH(int, records);
    QFETCH(QStringList, cells);
    QFETCH(QString, last);
    QTemporaryDir temp;
    const QString path = temp.filePath("readings.csv");
    writeFile(path, log);
    const auto run = record::readLog(path);
    QVERIFY(run);
    QCOMPARE(run->readings, readings);
    QCOMPARE(run->records, records);
    QStringList found;
    for (auto it = run->cells.cbegin(); it != run->cells.cend(); ++it)
        found << QStringLiteral("%1,%2=%3").arg(it.key().row).arg(it.key().col).arg(it.value());
    found.sort();
    cells.sort();
    QCOMPARE(found, cells);
    QCOMPARE(QStringLiteral("%1,%2 %3 %4").arg(run->lastRow).arg(run->lastCol).arg(run->lastCounter, run->lastTime),
             last);

    // A missing file gives no run at all.
    QVERIFY(!record::readLog(temp.filePath("absent.csv")));
}

void TestRecovery::crashedRuns()
{
    QTemporaryDir temp;
    const QString folder = temp.path();
    // Two crashed runs: a log and a mark nobody holds.
    for (const char *name : {"readings-2026-12-13T10-00-00.csv", "readings-2026-12-12T10-00-00.csv"}) {
        writeFile(temp.filePath(name), Header + row(1, 1, "+1", "V", "1"));
        writeFile(record::markPathFor(temp.filePath(name)), "1\n");
    }
    // A run going on now, in this very process: its mark is held.
    record::LogWriter live(folder, QDateTime::currentDateTime(), record::LogWriter::Mode::Caller);
    live.write(Header);

    auto crashed = record::CrashMark::findDead(folder);
    // Only the two unheld marks are found, returned here in name order.
    QCOMPARE(crashed.size(), std::size_t(2));
    QCOMPARE(crashed[0]->logPath(), temp.filePath("readings-2026-12-12T10-00-00.csv"));
    QCOMPARE(crashed[1]->logPath(), temp.filePath("readings-2026-12-13T10-00-00.csv"));
    // While offered, another copy finds neither.
    QCOMPARE(record::CrashMark::findDead(folder).size(), std::size_t(0));

    const QByteArray before = contents(crashed[0]->logPath());
    // settle removes the mark but leaves the log byte for byte as it was.
    crashed[0]->settle();
    QVERIFY(!QFile::exists(record::markPathFor(crashed[0]->logPath())));
    QCOMPARE(contents(crashed[0]->logPath()), before);
    // Released without settling: offered again later.
    crashed.clear();
    crashed = record::CrashMark::findDead(folder);
    QCOMPARE(crashed.size(), std::size_t(1));
    QCOMPARE(crashed[0]->logPath(), temp.filePath("readings-2026-12-13T10-00-00.csv"));

    // The live run's clean end leaves nothing to offer either.
    live.finish();
    crashed[0]->settle();
    QCOMPARE(record::CrashMark::findDead(folder).size(), std::size_t(0));
}

// The mark as the writer makes it: held, holding this process's id, nothing
// left beside it; found dead once let go; refused where it cannot be made.
void TestRecovery::markOfARunGoingOn()
{
    QTemporaryDir temp;
    const QString log = temp.filePath("readings-2026-12-13T10-00-00.csv");
    int error = 0;
    // create reports an errno through error and leaves it 0 on success.
    auto mark = record::CrashMark::create(log, &error);
    QVERIFY(mark);
    QCOMPARE(error, 0);
    // The mark holds this process's pid and a newline, and is named by markPathFor: the log path
    // plus ".running".
    QCOMPARE(contents(record::markPathFor(log)), QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    // Only the mark exists; create makes no log file and leaves no temporary file behind.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList{"readings-2026-12-13T10-00-00.csv.running"});
    // Held by this process, so it is not dead.
    QCOMPARE(record::CrashMark::findDead(temp.path()).size(), std::size_t(0));

    // reset lets go of the hold but keeps the file, so findDead now offers it.
    mark.reset();
    auto dead = record::CrashMark::findDead(temp.path());
    QCOMPARE(dead.size(), std::size_t(1));
    QCOMPARE(dead[0]->logPath(), log);

    // With the folder missing, create fails with ENOENT and adds no file, as the next check
    // confirms.
    QVERIFY(!record::CrashMark::create(temp.filePath("gone/readings.csv"), &error));
    QCOMPARE(error, ENOENT);
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList{"readings-2026-12-13T10-00-00.csv.running"});
}

void TestRecovery::question()
{
    record::LoggedRun run;
    run.readings = 1234;
    // The question shows this time's clock and date separately, together with the readings count
    // and the log path.
    run.lastTime = QStringLiteral("2026-12-13T10:31:00.250+01:00");
    QCOMPARE(record::recoveryQuestion(run, "/home/op/.local/state/talm/readings-2026-12-13T10-00-00.csv"),
             QStringLiteral("The last run ended without Exit at about 10:31:00 on 2026-12-13 and left 1234 readings "
                            "in its log. Put them back into the sheet?\n\nEither way the log stays in "
                            "/home/op/.local/state/talm/readings-2026-12-13T10-00-00.csv."));
    run.readings = 1;
    // With exactly one reading, the question uses the singular "reading".
    QVERIFY(record::recoveryQuestion(run, "x").contains("left 1 reading in its log"));
}

QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
