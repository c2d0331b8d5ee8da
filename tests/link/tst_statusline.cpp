// The status line as an operator reads it through a run: the port's state
// from closed to open to waiting for a lost device, the run's readings and ERR
// rows, the time of the last reading, and the log file, whose click opens its
// folder. The bar's passing messages still show beside these.

#include "LinkFixture.h"

#include "app/StatusLine.h"
#include "record/RunLog.h"

#include "platform/Twips.h"
#include "sheet/SheetGrid.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

class TestStatusLine : public QObject {
    Q_OBJECT
private slots:
    void followsTheRun();
    void keepsPassingMessagesAndOtherWidgets();
    void namesTheLogOfARunOfOneRecord();
    void leavesTheClientAreaWhole();
};

void TestStatusLine::followsTheRun()
{
    LinkFixture f;
    StatusLine &line = f.program.program().statusLine();
    QCOMPARE(line.portText(), QStringLiteral("Port closed"));
    QCOMPARE(line.countsText(), QStringLiteral("0 readings, 0 ERR"));
    QCOMPARE(line.lastReadingText(), QStringLiteral("No reading yet"));

    QVERIFY(f.openPort());
    QCOMPARE(line.portText(), QStringLiteral("Port open: %1").arg(f.pty.slavePath()));

    // A record with a line feed at its end is an ERR row; the others are readings.
    f.pty.write(instrumentRecord("+000001") + instrumentRecord("+000002", "mV    ", '\n') + instrumentRecord("+000003"));
    QTRY_COMPARE(line.countsText(), QStringLiteral("2 readings, 1 ERR"));
    QVERIFY2(QRegularExpression(QStringLiteral("^Last reading \\d\\d:\\d\\d:\\d\\d$"))
                 .match(line.lastReadingText())
                 .hasMatch(),
             qPrintable(line.lastReadingText()));

    // The log's name shows once its first row is written; a click opens its folder.
    QTRY_VERIFY(!f.program.program().runLog().logPath().isEmpty());
    f.pty.write(instrumentRecord("+000004"));
    QTRY_COMPARE(line.countsText(), QStringLiteral("3 readings, 1 ERR"));
    const QFileInfo log(f.program.program().runLog().logPath());
    QTRY_COMPARE(line.logText(), QStringLiteral("Log: %1").arg(log.fileName()));
    line.logButton()->click();
    QCOMPARE(f.program.ui.openedFolders, QStringList{log.absolutePath()});

    f.pty.closeMaster();
    QTRY_COMPARE(line.portText(), QStringLiteral("Waiting for %1 to return").arg(f.pty.slavePath()));
    f.program.form1().test->click(); // the operator stops waiting
    QTRY_COMPARE(line.portText(), QStringLiteral("Port closed"));
    QCOMPARE(line.countsText(), QStringLiteral("3 readings, 1 ERR"));
}

void TestStatusLine::keepsPassingMessagesAndOtherWidgets()
{
    LinkFixture f;
    QStatusBar *bar = f.program.form1().statusBar();
    auto *other = new QLabel(QStringLiteral("another feature's state"));
    bar->addPermanentWidget(other);
    f.program.program().statusLine().announce(QStringLiteral("Saved first.txt."));
    QCOMPARE(bar->currentMessage(), QStringLiteral("Saved first.txt."));
    QVERIFY(bar->isVisible());
    QVERIFY(f.program.program().statusLine().logButton()->parentWidget() == other->parentWidget());
    // The bar sits under the sheet, not over it.
    QVERIFY(bar->geometry().top() >= f.program.form1().MSFlexGrid1->mapTo(&f.program.form1(), QPoint(0, 0)).y()
                                         + f.program.form1().MSFlexGrid1->height());
}

// The log is made by its own thread after the record was counted: its name
// must not wait for a later record that never comes.
void TestStatusLine::namesTheLogOfARunOfOneRecord()
{
    LinkFixture f;
    StatusLine &line = f.program.program().statusLine();
    QVERIFY(!line.logButton()->isVisibleTo(&f.program.form1()));
    QVERIFY(f.openPort());
    f.pty.write(instrumentRecord("+000001"));
    QTRY_VERIFY(!f.program.program().runLog().logPath().isEmpty());
    const QFileInfo log(f.program.program().runLog().logPath());
    QTRY_COMPARE(line.logText(), QStringLiteral("Log: %1").arg(log.fileName()));
    QVERIFY(line.logButton()->isVisibleTo(&f.program.form1()));
}

// The controls keep their client area: the lowest (the progress bar) is not
// under the bar, and no strip opens between them and the bar, with or without
// the log's button.
void TestStatusLine::leavesTheClientAreaWhole()
{
    LinkFixture f;
    Form1 &form = f.program.form1();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto check = [&form] {
        const QWidget *client = form.centralWidget();
        const QRect progress = form.ProgressBar1->geometry();
        QCOMPARE(client->height(), twips::toPixels(Form1::ClientHeightTwips));
        QVERIFY2(progress.bottom() < client->height(), qPrintable(QString::number(client->height())));
        QCOMPARE(form.statusBar()->geometry().top(), client->geometry().bottom() + 1);
        QCOMPARE(form.statusBar()->geometry().bottom(), form.height() - 1);
    };
    check();
    QVERIFY(f.openPort());
    f.pty.write(instrumentRecord("+000001"));
    QTRY_VERIFY(f.program.program().statusLine().logButton()->isVisible());
    QTest::qWait(50);
    check();
}

QTEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
