#include "LinkFixture.h"

#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "record/core/LogWriter.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>

namespace {
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The log's rows after its header, without their time: "row,column,value,unit,counter,received".
QByteArrayList untimedRows(const QByteArray &log)
{
    QByteArrayList rows;
    for (qsizetype start = log.indexOf("\r\n") + 2, end; start > 1 && (end = log.indexOf("\r\n", start)) >= 0;
         start = end + 2)
        rows << log.mid(start, end - start).mid(log.indexOf(',', start) - start + 1);
    return rows;
}

QString onlyLog(const QString &folder)
{
    const QStringList logs = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files);
    return logs.size() == 1 ? folder + '/' + logs.constFirst() : QString();
}

// 16 records. With bad ones: a record cut short by a line feed, one a character
// too long and one too short, each with a good one behind it in the same write.
QByteArray stream(bool withBad)
{
    QByteArray bytes;
    for (int n = 1; n <= 4; ++n)
        bytes += instrumentRecord("+0" + QByteArray::number(n) + ".125");
    if (withBad) {
        bytes += instrumentRecord("+05.125", "mV    ", '\n') + instrumentRecord("+06.125");
        bytes += "DCV   +07.1250 mV    \r" + instrumentRecord("+08.125");
        bytes += "DCV   +09.12 mV    \r" + instrumentRecord("+10.125");
    } else {
        for (int n = 5; n <= 10; ++n)
            bytes += instrumentRecord("+" + QByteArray::number(n).rightJustified(2, '0') + ".125");
    }
    for (int n = 11; n <= 16; ++n)
        bytes += instrumentRecord("+" + QByteArray::number(n) + ".500", "V     ");
    return bytes;
}
} // namespace

// The same stream with the same settings makes the same rows in the window's
// log and in talm-log's, time aside.
class TestTalmLogBesideWindow : public QObject {
    Q_OBJECT
private slots:
    void sameRows_data();
    void sameRows();
};

void TestTalmLogBesideWindow::sameRows_data()
{
    QTest::addColumn<bool>("across");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<bool>("withBad");
    QTest::newRow("down, 3 a column, period") << false << "3" << false << false;
    QTest::newRow("across, 4 a row, comma") << true << "4" << true << false;
    QTest::newRow("down, a whole column") << false << "400" << false << false;
}

void TestTalmLogBesideWindow::sameRows()
{
    QFETCH(bool, across);
    QFETCH(QString, count);
    QFETCH(bool, comma);
    QFETCH(bool, withBad);
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    const QString windowFolder = state.filePath("talm");

    QByteArrayList windowRows;
    {
        LinkFixture f;
        (across ? f.program.form4().Option2 : f.program.form4().Option1)->click();
        f.program.form4().Text1->setText(count);
        (comma ? f.program.form3().Option2 : f.program.form3().Option1)->click();
        QVERIFY(f.openPort());
        f.pty.write(stream(withBad));
        // 16 records in: the last one's cell holds its value.
        QTRY_VERIFY2(untimedRows(contents(onlyLog(windowFolder))).size() == 16,
                     contents(onlyLog(windowFolder)).constData());
        f.program.form1().test->click(); // closed: the run's log stays open until the program ends
        windowRows = untimedRows(contents(onlyLog(windowFolder)));
    }

    QTemporaryDir logFolder;
    PseudoTerminal pty(PseudoTerminal::Slave::Closed);
    QProcess talmLog;
    talmLog.start(TALM_LOG_EXECUTABLE, {"--port", pty.slavePath(), "--line-feed", across ? "across" : "down",
                                        "--count", count, "--decimal", comma ? "comma" : "period", "--log-dir",
                                        logFolder.path(), "--print"});
    QVERIFY(talmLog.waitForStarted());
    // Sent once the port is open, as into the window's.
    QByteArray said;
    QTRY_VERIFY((said += talmLog.readAllStandardError()).contains("Reading " + pty.slavePath().toUtf8())
                || talmLog.state() != QProcess::Running);
    QVERIFY2(talmLog.state() == QProcess::Running, said.constData());
    pty.write(stream(withBad));
    QByteArray printed;
    QTRY_VERIFY((printed += talmLog.readAllStandardOutput()).count("\r\n") >= 16);
    talmLog.terminate();
    QVERIFY(talmLog.waitForFinished(FailedWaitMs));
    QCOMPARE(talmLog.exitCode(), 0);

    QCOMPARE(untimedRows(contents(onlyLog(logFolder.path()))), windowRows);
    QCOMPARE(windowRows.size(), 16);
    const auto errors =
        std::count_if(windowRows.cbegin(), windowRows.cend(), [](const QByteArray &row) { return row.contains(",ERR,"); });
    QCOMPARE(errors, withBad ? 3 : 0); // each bad record one ERR, the good ones behind it kept
}

QTEST_MAIN(TestTalmLogBesideWindow)
#include "tst_talmlogwindow.moc"
