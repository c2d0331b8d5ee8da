#include "LinkFixture.h"

#include "app/InstrumentWiring.h"
#include "forms/Forms.h"
#include "record/RunLog.h"
#include "record/core/LogWriter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {
const QByteArray Header = "time,row,column,value,unit,counter,received\r\n";

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The logs in the folder, by name.
QStringList logs(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
}

// Each line ended by CR LF, cut at its commas.
QList<QByteArrayList> rowsOf(const QByteArray &log)
{
    QList<QByteArrayList> rows;
    for (qsizetype start = 0, end; (end = log.indexOf("\r\n", start)) >= 0; start = end + 2)
        rows << log.mid(start, end - start).split(',');
    return rows;
}
} // namespace

class TestRunLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void recordsAreLoggedAndExitEndsTheRun();
    void crashedRunOffered_data();
    void crashedRunOffered();
    void recoveryChains();
    void runWithoutReadingsNotOffered_data();
    void runWithoutReadingsNotOffered();
    void unwritableFolder();
    void missedRepliesGoToTheLogAndTheStatusBar();

private:
    std::unique_ptr<QTemporaryDir> m_state;
    QString folder() const { return m_state->filePath("talm"); }
};

void TestRunLog::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", m_state->path().toUtf8());
}

void TestRunLog::recordsAreLoggedAndExitEndsTheRun()
{
    LinkFixture f({{"dperiod", "False"}, {"dcomma", "True"}});
    QVERIFY(f.openPort());
    f.pty.write(instrumentRecord("+12.345") + instrumentRecord("-00.001", "V     ", '\n'));
    QTRY_COMPARE(logs(folder()).size(), 1);
    const QString log = folder() + '/' + logs(folder()).constFirst();
    QTRY_COMPARE(rowsOf(contents(log)).size(), 3);
    const QList<QByteArrayList> rows = rowsOf(contents(log));
    QCOMPARE(rows[0], QByteArrayList({"time", "row", "column", "value", "unit", "counter", "received"}));
    QCOMPARE(rows[1].mid(1), QByteArrayList({"1", "1", "\"+12", "345\"", "mV    ", "1", "DCV   +12.345 mV    "}));
    QCOMPARE(rows[2].mid(1), QByteArrayList({"2", "1", "ERR", "", "1", "\"DCV   -00.001 V     \n\""}));
    QVERIFY(QFile::exists(record::markPathFor(log)));

    // A second copy started meanwhile takes the live run for no crashed one.
    TestProgram second;
    second.start();
    QVERIFY(second.ui.messages.isEmpty());

    f.program.form1().mnuEnd->trigger();
    QCOMPARE(f.program.endCount, 1);
    QVERIFY(!QFile::exists(record::markPathFor(log)));
    // The exit's five keys, beside those seeded and the Communication dialog's OK stored: nothing of the log.
    QCOMPARE(f.program.storedSettings().keys(),
             QStringList({"Bourate", "Comport", "FormMin", "LEFT", "Reconnect", "TOP", "dcomma", "dperiod"}));
    TestProgram next;
    next.start();
    QVERIFY(next.ui.messages.isEmpty());
    QCOMPARE(rowsOf(contents(log)).size(), 3);
}

void TestRunLog::crashedRunOffered_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("Yes") << MessageAnswer::Yes;
    QTest::newRow("No") << MessageAnswer::No;
}

void TestRunLog::crashedRunOffered()
{
    QFETCH(MessageAnswer, answer);
    QVERIFY(QDir().mkpath(folder()));
    const QString log = folder() + "/readings-2026-12-13T10-00-00.csv";
    // Blocks of three rows; the run died at the end of its second block, after a cell was entered twice.
    const QByteArray logged = Header + "2026-12-13T10:00:01.000+01:00,3,1,+1.0000,V     ,12,DCV\r\n"
                              + "2026-12-13T10:00:02.000+01:00,1,2,ERR,,12,\"DCV\n\"\r\n"
                              + "2026-12-13T10:00:03.000+01:00,2,2,+3.0000,V     ,13,DCV\r\n"
                              + "2026-12-13T10:00:04.000+01:00,3,2,+4.0000,V     ,14,DCV\r\n"
                              + "2026-12-13T10:00:05.000+01:00,3,2,+5.0000,V     ,15,DCV\r\n"
                              + "2026-12-13T10:00:06.0";
    writeFile(log, logged);
    writeFile(record::markPathFor(log), "4242\n");

    LinkFixture f({{"Kaigyo", "3"}}, {answer});
    QCOMPARE(f.program.ui.messages.size(), 1);
    const ScriptedInteraction::Message question = f.program.ui.messages.constFirst();
    QCOMPARE(question.text, "The last run ended without Exit at about 10:00:05 on 2026-12-13 and left 4 readings in "
                            "its log. Put them back into the sheet?\n\nEither way the log stays in "
                                + log + ".");
    QCOMPARE(question.title, QStringLiteral("Recovery"));
    QCOMPARE(question.buttons, MessageButtons::YesNo);

    sheet::SheetCells &cells = f.program.cells();
    if (answer == MessageAnswer::Yes) {
        QCOMPARE(f.cell(3, 1), QStringLiteral("+1.0000"));
        QCOMPARE(f.cell(1, 2), QStringLiteral("ERR"));
        QCOMPARE(f.cell(2, 2), QStringLiteral("+3.0000"));
        QCOMPARE(f.cell(3, 2), QStringLiteral("+5.0000"));
        QCOMPARE(f.program.form1().Text3->text(), QStringLiteral("15"));
        // Where the next reading would have gone, by the line feed in force.
        QCOMPARE(cells.row(), 1);
        QCOMPARE(cells.col(), 3);
    } else {
        for (int row = 1; row <= sheet::LastDataRow; ++row)
            for (int col = 1; col <= sheet::LastDataCol; ++col)
                QVERIFY(f.cell(row, col).isEmpty());
        QCOMPARE(f.program.form1().Text3->text(), QStringLiteral("0"));
        QCOMPARE(cells.row(), 1);
        QCOMPARE(cells.col(), 1);
    }
    // Readings go on from there.
    QVERIFY(f.openPort());
    f.pty.write(instrumentRecord("+99.999"));
    QTRY_COMPARE(f.program.form1().Text3->text(), answer == MessageAnswer::Yes ? "16" : "1");
    QCOMPARE(f.cell(1, answer == MessageAnswer::Yes ? 3 : 1), "+99.999");

    // The log stays as it was, and is never offered again.
    QCOMPARE(contents(log), logged);
    QVERIFY(!QFile::exists(record::markPathFor(log)));
    TestProgram next;
    next.start();
    QVERIFY(next.ui.messages.isEmpty());
}

// Crash, recover, a reading, crash again, recover: the whole sheet comes back,
// the first run's readings too, and the cursor where the second run left it.
// The put-back rows in the second log say so in their received column.
void TestRunLog::recoveryChains()
{
    QVERIFY(QDir().mkpath(folder()));
    const QString first = folder() + "/readings-2026-12-13T10-00-00.csv";
    writeFile(first, Header + "2026-12-13T10:00:01.000+01:00,3,1,+1.0000,V     ,12,DCV\r\n"
                         + "2026-12-13T10:00:02.000+01:00,1,2,ERR,,12,\"DCV\n\"\r\n"
                         + "2026-12-13T10:00:03.000+01:00,2,2,+3.0000,V     ,13,DCV\r\n"
                         + "2026-12-13T10:00:05.000+01:00,3,2,+5.0000,V     ,15,DCV\r\n");
    writeFile(record::markPathFor(first), "4242\n");
    const QString second = folder() + "/readings-2026-12-13T11-00-00.csv";
    {
        LinkFixture f({{"Kaigyo", "3"}}, {MessageAnswer::Yes});
        QVERIFY(f.openPort());
        f.pty.write(instrumentRecord("+99.999"));
        QTRY_VERIFY(!f.program.program().runLog().logPath().isEmpty());
        const QString log = f.program.program().runLog().logPath();
        QTRY_VERIFY(contents(log).contains("+99.999"));
        // The second run dies here: its log as it stands, with a mark no live program holds.
        writeFile(second, contents(log));
        writeFile(record::markPathFor(second), "4242\n");
        const QList<QByteArrayList> rows = rowsOf(contents(second));
        QCOMPARE(rows.size(), 1 + 4 + 1);
        for (int row = 1; row <= 4; ++row)
            QCOMPARE(rows.at(row).last(), QByteArray("recovered from readings-2026-12-13T10-00-00.csv"));
        QCOMPARE(rows.at(4).mid(1, 3), QByteArrayList({"3", "2", "+5.0000"})); // the cursor's cell last
    }
    LinkFixture next({{"Kaigyo", "3"}}, {MessageAnswer::Yes});
    QCOMPARE(next.program.ui.messages.size(), 1);
    QVERIFY2(next.program.ui.messages.first().text.contains("left 4 readings"),
             qPrintable(next.program.ui.messages.first().text));
    QCOMPARE(next.cell(3, 1), QStringLiteral("+1.0000"));
    QCOMPARE(next.cell(1, 2), QStringLiteral("ERR"));
    QCOMPARE(next.cell(2, 2), QStringLiteral("+3.0000"));
    QCOMPARE(next.cell(3, 2), QStringLiteral("+5.0000"));
    QCOMPARE(next.cell(1, 3), QStringLiteral("+99.999"));
    QCOMPARE(next.program.form1().Text3->text(), QStringLiteral("16"));
    QCOMPARE(next.program.cells().row(), 2);
    QCOMPARE(next.program.cells().col(), 3);
}

void TestRunLog::runWithoutReadingsNotOffered_data()
{
    QTest::addColumn<QByteArray>("logged");
    const QByteArray err = "2026-12-13T10:00:01.000+01:00,1,1,ERR,,1,\"DCV\n\"\r\n";
    QTest::newRow("header only") << Header;
    QTest::newRow("ERR rows only") << Header + err + err;
    QTest::newRow("ERR rows and a reading cut short") << Header + err + "2026-12-13T10:00:02.000+01:00,2,1,+1.0";
}

// Nothing to put back is nothing to ask about; a later run that left readings is still offered.
void TestRunLog::runWithoutReadingsNotOffered()
{
    QFETCH(QByteArray, logged);
    QVERIFY(QDir().mkpath(folder()));
    const QString empty = folder() + "/readings-2026-12-13T10-00-00.csv";
    const QString later = folder() + "/readings-2026-12-13T11-00-00.csv";
    writeFile(empty, logged);
    writeFile(record::markPathFor(empty), "4242\n");
    writeFile(later, Header + "2026-12-13T11:00:01.000+01:00,1,1,+1.0000,V     ,1,DCV\r\n");
    writeFile(record::markPathFor(later), "4243\n");

    TestProgram program;
    program.start();
    QCOMPARE(program.ui.messages.size(), 1);
    QVERIFY2(program.ui.messages.constFirst().text.contains(" left 1 reading in its log. ")
                 && program.ui.messages.constFirst().text.contains(later),
             qPrintable(program.ui.messages.constFirst().text));
    // Settled, not asked about at the next start either; the log stays.
    QVERIFY(!QFile::exists(record::markPathFor(empty)));
    QCOMPARE(contents(empty), logged);
    TestProgram next;
    next.start();
    QVERIFY(next.ui.messages.isEmpty());
}

void TestRunLog::unwritableFolder()
{
    // As root nothing is refused for want of rights; a file where the folder should be is.
    writeFile(folder(), "not a folder");
    LinkFixture f;
    QVERIFY(f.openPort());
    for (int record = 0; record < 3; ++record) {
        f.pty.write(instrumentRecord("+12.345"));
        QTest::qWait(100);
    }
    QTRY_COMPARE(f.program.form1().Text3->text(), QStringLiteral("3"));
    QTRY_COMPARE(f.program.ui.messages.size(), 1);
    QTest::qWait(200);
    QCOMPARE(f.program.ui.messages.size(), 1);
    const ScriptedInteraction::Message message = f.program.ui.messages.constFirst();
    QCOMPARE(message.text, "The readings log cannot be written in " + folder()
                               + ": Not a directory. Readings go on into the sheet; the log is tried again when "
                                 "the port is next opened.");
    QCOMPARE(message.title, QStringLiteral("Readings log"));
    QCOMPARE(f.cell(3, 1), QStringLiteral("+12.345"));

    // Mended, then the port opened again: the log is written from then on.
    QVERIFY(QFile::remove(folder()));
    f.program.form1().test->click();
    f.program.form1().test->click();
    QVERIFY(f.program.form1().Comm1->portOpen());
    f.pty.write(instrumentRecord("+45.678"));
    QTRY_COMPARE(logs(folder()).size(), 1);
    const QString log = folder() + '/' + logs(folder()).constFirst();
    QTRY_COMPARE(rowsOf(contents(log)).size(), 2);
    QCOMPARE(rowsOf(contents(log))[1].value(3), "+45.678");
    QCOMPARE(f.program.ui.messages.size(), 1);
}

// An instrument that must be asked and stays silent: each missed reply is a
// log row that names no cell, the status
// bar says so after three, and a reply clears it.
void TestRunLog::missedRepliesGoToTheLogAndTheStatusBar()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QVERIFY(QDir().mkpath(data.filePath("talm/profiles")));
    writeFile(data.filePath("talm/profiles/asked.profile"),
              "name = Asked meter\nformat = line\nquery = READ?\\n\nevery = 10\ntimeout = 20\n");
    LinkFixture f({{"Instrument", "Asked meter"}});
    QCOMPARE(f.program.program().instrument().profileName(), QStringLiteral("Asked meter"));
    QVERIFY(f.openPort());
    QTRY_VERIFY(f.program.program().instrument().statusLabel());
    QLabel *status = f.program.program().instrument().statusLabel();
    QTRY_VERIFY(status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("The instrument does not answer."));
    QTRY_COMPARE(logs(folder()).size(), 1);
    const QString log = folder() + '/' + logs(folder()).constFirst();
    QTRY_VERIFY(rowsOf(contents(log)).size() >= 4);
    for (const QByteArrayList &row : rowsOf(contents(log)).mid(1, 3))
        QCOMPARE(row.mid(1), QByteArrayList({"0", "0", "TIMEOUT", "", "", ""}));
    QCOMPARE(f.cell(1, 1), QString());
    f.pty.write("+1.5 V\r\n");
    QTRY_VERIFY(!status->isVisible());
    QCOMPARE(f.cell(1, 1), QStringLiteral("+1.5"));
    qunsetenv("XDG_DATA_HOME");
}

QTEST_MAIN(TestRunLog)
#include "tst_runlog.moc"
