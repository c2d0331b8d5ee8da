// The log's timing and its retry rule as the service runs them, on a clock the
// test moves: no real waiting.

#include "record/core/LogService.h"

#include "ManualClock.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
link::EnteredRecord reading(int row, const QString &value)
{
    link::EnteredRecord record;
    record.row = row;
    record.col = 1;
    record.value = value;
    record.unit = QStringLiteral("mV    ");
    record.counter = QString::number(row);
    record.received = QStringLiteral("DCV   ") + value + QStringLiteral(" mV    \r");
    return record;
}

int lines(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
}
} // namespace

Q_DECLARE_METATYPE(record::LogFailure)

class TestLogService : public QObject {
    Q_OBJECT
private slots:
    void writesAndSyncsWhenDue();
    void aFailedLogIsTriedAgainAfterTheNextOpening();
    void tellsOnceWhenTheFileIsMade();
};

void TestLogService::writesAndSyncsWhenDue()
{
    QTemporaryDir temp;
    ManualClock clock;
    record::LogService service(temp.filePath("talm"), QDateTime::currentDateTime(), record::LogWriter::Mode::Caller,
                               clock);
    record::ReadingsLog &log = service.log();
    service.append(reading(1, "+1.0000"));
    const QString path = log.writer().logPath();
    QCOMPARE(lines(path), 1); // the header only: rows wait up to 50 ms for company
    clock.advance(20);
    service.append(reading(2, "+2.0000"));
    clock.advance(29);
    QCOMPARE(lines(path), 1);
    clock.advance(1);
    QCOMPARE(lines(path), 3);
    QCOMPARE(log.writer().syncCount(), 0);
    clock.advance(949);
    QCOMPARE(log.writer().syncCount(), 0);
    clock.advance(1);
    QCOMPARE(log.writer().syncCount(), 1);
    QCOMPARE(clock.activeAlarms(), 0); // nothing left: nothing wakes the program
    service.finish();
    QCOMPARE(lines(path), 3);
}

void TestLogService::aFailedLogIsTriedAgainAfterTheNextOpening()
{
    // As root, permissions stop nothing: a file where the folder should be does.
    QTemporaryDir temp;
    QFile blocker(temp.filePath("state"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ManualClock clock;
    record::LogService service(temp.filePath("state/talm"), QDateTime::currentDateTime(),
                               record::LogWriter::Mode::Caller, clock);
    QSignalSpy failed(&service, &record::LogService::failed);
    QSignalSpy created(&service, &record::LogService::logCreated);
    for (int row = 1; row <= 3; ++row) {
        service.append(reading(row, "+1.0000"));
        clock.advance(100);
    }
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().value<record::LogFailure>().folder, temp.filePath("state/talm"));

    QVERIFY(QFile::remove(temp.filePath("state")));
    service.append(reading(4, "+4.0000")); // still the run that failed: dropped
    clock.advance(100);
    service.portClosed();
    service.append(reading(5, "+5.0000"));
    clock.advance(100);
    const QString path = service.log().writer().logPath();
    QCOMPARE(lines(path), 2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("+5.0000"));
    QCOMPARE(failed.size(), 1);
    // Told only of the log that was made, once the event loop turns.
    QTRY_COMPARE(created.size(), 1);
    QCOMPARE(created.first().first().toString(), path);
}

// On the writer's own thread, as in the program: a run of one record still
// names its log, and later records do not name it again.
void TestLogService::tellsOnceWhenTheFileIsMade()
{
    QTemporaryDir temp;
    ManualClock clock;
    record::LogService service(temp.filePath("talm"), QDateTime::currentDateTime(),
                               record::LogWriter::Mode::OwnThread, clock);
    QSignalSpy created(&service, &record::LogService::logCreated);
    service.append(reading(1, "+1.0000"));
    QTRY_COMPARE(created.size(), 1);
    const QString path = created.first().first().toString();
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    QCOMPARE(path, service.log().writer().logPath());
    service.append(reading(2, "+2.0000"));
    clock.advance(2000);
    service.finish();
    QTest::qWait(20);
    QCOMPARE(created.size(), 1);
    QCOMPARE(lines(path), 3);
}

QTEST_GUILESS_MAIN(TestLogService)
#include "tst_logservice.moc"
