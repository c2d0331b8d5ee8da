#include "LinkFixture.h"
#include "ManualClock.h"
#include "trend/TrendPlot.h"
#include "trend/TrendWindow.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

// The trend window in the whole program, fed over a pseudo-terminal.
class TestTrendWindow : public QObject {
    Q_OBJECT
private slots:
    void followsTheReadings();
    void drawsAtMostTenTimesASecond();
    void closingChangesNothingElse();
    void savesAPicture();
};

namespace {
bool waitForEntered(TrendWindow &window, qint64 count)
{
    return QTest::qWaitFor([&] { return window.trend().count() == count; }, 5000);
}
} // namespace

void TestTrendWindow::followsTheReadings()
{
    LinkFixture f({{"dperiod", "False"}, {"dcomma", "True"}});
    QVERIFY(f.openPort());
    Form1 &main = f.program.form1();
    TrendWindow &window = f.program.program().trendWindow();
    QVERIFY(!window.isVisible());
    main.mnuTrend->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(window.isWindow());
    QVERIFY(window.geometry().left() > main.geometry().left());

    const QList<QByteArray> records = {instrumentRecord("+01.500", "V     "),
                                       instrumentRecord("+02.000", "V     ", '\n'),
                                       instrumentRecord("+03.250", "V     "), instrumentRecord("-OL    ", "V     ")};
    for (int i = 0; i < records.size(); ++i) {
        f.pty.write(records[i]); // one at a time: a malformed record drops what came with it
        QVERIFY(waitForEntered(window, i + 1));
    }
    const trend::Series &series = *window.trend().current();
    QCOMPARE(series.unit, QStringLiteral("V"));
    QCOMPARE(series.recentValues.size(), std::size_t(4));
    QCOMPARE(series.recentValues[0], 1.5); // written as "+01,500"
    QVERIFY(std::isnan(series.recentValues[1])); // ERR
    QCOMPARE(series.recentValues[2], 3.25);
    QVERIFY(std::isnan(series.recentValues[3])); // no number
    QVERIFY(QTest::qWaitFor([&] { return window.lastReading->text() == QStringLiteral("-OL V"); }, 1000));
    QVERIFY(!window.note->isVisible());

    f.pty.write(instrumentRecord("+00.100", "mV    "));
    QVERIFY(waitForEntered(window, 5));
    QCOMPARE(window.trend().series().size(), std::size_t(2));
    QVERIFY(window.note->isVisible());
    QVERIFY2(window.note->text().startsWith(QStringLiteral("The unit changed from V to mV at ")),
             qPrintable(window.note->text()));
    QVERIFY(QTest::qWaitFor([&] { return window.lastReading->text() == QStringLiteral("+00,100 mV"); }, 1000));
}

// Readings far faster than a screen shows them: the window is drawn at most
// once every RefreshMs, each time with the reading current then, and not at
// all while hidden. The clock is the test's, so only the pacing is judged.
void TestTrendWindow::drawsAtMostTenTimesASecond()
{
    ManualClock clock;
    ScriptedInteraction ui;
    TrendWindow window(ui, nullptr, clock);
    window.addReading(1000, QStringLiteral("1"), QStringLiteral("V"));
    QCOMPARE(clock.activeAlarms(), 0); // hidden: nothing to draw
    window.show(); // drawn at once, with what it holds
    QCOMPARE(window.lastReading->text(), QStringLiteral("1 V"));

    // A reading within a period of the last drawing waits for the period's end.
    clock.advance(30);
    window.addReading(1030, QStringLiteral("2"), QStringLiteral("V"));
    window.addReading(1031, QStringLiteral("3"), QStringLiteral("V"));
    clock.advance(TrendWindow::RefreshMs - 31);
    QCOMPARE(window.lastReading->text(), QStringLiteral("1 V"));
    clock.advance(1);
    QCOMPARE(window.lastReading->text(), QStringLiteral("3 V"));

    // A reading a millisecond for a second: ten drawings, each of the reading then current.
    int drawings = 0;
    QString shown = window.lastReading->text();
    for (int ms = 0; ms < 1000; ++ms) {
        window.addReading(2000 + ms, QString::number(ms), QStringLiteral("V"));
        clock.advance(1);
        if (window.lastReading->text() != shown) {
            shown = window.lastReading->text();
            ++drawings;
            QCOMPARE(shown, QString::number(ms) + QStringLiteral(" V"));
        }
    }
    QCOMPARE(drawings, 1000 / TrendWindow::RefreshMs);
    QCOMPARE(window.trend().count(), qint64(1003));
    QCOMPARE(clock.activeAlarms(), 0); // the last reading was drawn: nothing waits
}

void TestTrendWindow::closingChangesNothingElse()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    TrendWindow &window = f.program.program().trendWindow();
    f.program.form1().mnuTrend->trigger();
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(f.program.form1().isVisible());
    QCOMPARE(f.program.endCount, 0);
    QVERIFY(f.program.form1().Comm1->portOpen());
    // The run is kept while the window is closed.
    f.pty.write(instrumentRecord("+01.000") + instrumentRecord("+02.000"));
    QVERIFY(QTest::qWaitFor([&] { return f.cell(2, 1) == QStringLiteral("+02.000"); }, 5000));
    QCOMPARE(window.trend().count(), qint64(2));
    f.program.form1().mnuTrend->trigger();
    QCOMPARE(window.lastReading->text(), QStringLiteral("+02.000 mV"));
}

void TestTrendWindow::savesAPicture()
{
    TestProgram t;
    t.start();
    TrendWindow &window = t.program().trendWindow();
    t.form1().mnuTrend->trigger();
    for (int i = 0; i < 50; ++i)
        window.addReading(1000000 + i * 100, QString::number(i % 10), QStringLiteral("V"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trend.png"));
    t.ui.fileAnswers = {path, folder.filePath(QStringLiteral("missing/trend.png"))};
    window.saveButton->click();
    QCOMPARE(t.ui.fileRequests.size(), 1);
    const FileDialogRequest &request = t.ui.fileRequests.constFirst();
    QCOMPARE(request.mode, FileDialogRequest::Mode::Save);
    QVERIFY(QRegularExpression(QStringLiteral("^trend-\\d{4}-\\d\\d-\\d\\d-\\d{4}\\.png$"))
                .match(request.proposedName)
                .hasMatch());
    const QImage saved(path, "PNG");
    QVERIFY(!saved.isNull());
    QVERIFY(saved.width() >= window.plot->width());
    QVERIFY(t.ui.messages.isEmpty());

    window.saveButton->click();
    QCOMPARE(t.ui.messages.size(), 1);
    const QStringList lines = t.ui.messages.constFirst().text.split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("The picture was not saved."));
    QVERIFY2(lines[1].startsWith(folder.filePath(QStringLiteral("missing/trend.png")) + QStringLiteral(": ")),
             qPrintable(lines[1]));
}

QTEST_MAIN(TestTrendWindow)
#include "tst_trendwindow.moc"
