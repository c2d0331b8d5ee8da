#include "LinkFixture.h"
#include "ManualClock.h"
#include "trend/TrendPlot.h"
#include "trend/TrendWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QWheelEvent>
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
    void zoomPanAndReadout();
    void pauseHoldsTheViewWhileReadingsGoOn();
    void unitChangeKeepsTheEarlierPart();
    void fixedRange();
};

namespace {
// Noon of a day, so that the readings' clock times are known.
const qint64 Noon = QDateTime(QDate(2026, 3, 2), QTime(12, 0)).toMSecsSinceEpoch();

// Readings every 100 ms for seconds, from Noon + fromS; each holds its ten-second block's number.
void addReadings(TrendWindow &window, int fromS, int seconds, const QString &unit, double offset = 0)
{
    for (int i = fromS * 10; i < (fromS + seconds) * 10; ++i)
        window.addReading(Noon + i * 100, QString::number(offset + i / 100), unit);
}

// Pixels of colour in the plot's columns from x0 to x1 (excluded), between the
// lines of labels at its top and bottom (the edges of letters come in every grey).
int pixelsOf(const QImage &image, const QColor &colour, int x0, int x1, const QRect &plot)
{
    int count = 0;
    const int top = plot.top() + QFontMetrics(QFont()).height() + 4;
    for (int x = std::max(x0, plot.left() + 1); x < std::min(x1, plot.right()); ++x)
        for (int y = top; y < plot.bottom() - (top - plot.top()); ++y)
            count += image.pixelColor(x, y) == colour;
    return count;
}

struct ShownTrend {
    TestProgram t;
    TrendWindow &window;
    ShownTrend() : window((t.start(), t.program().trendWindow()))
    {
        t.form1().mnuTrend->trigger();
        window.resize(700, 500);
    }
    // Draws the plot as it is now, as the screen would.
    QImage drawn() { return window.plot->grab().toImage(); }
    QPoint at(qint64 ms) { return {int(window.plot->layout().xOf(ms) + 0.5), window.plot->layout().plot.center().y()}; }
};

// The pointer moved over the widget, with buttons held.
void pointTo(QWidget *widget, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void wheel(QWidget *widget, QPoint at, int notches)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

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

void TestTrendWindow::zoomPanAndReadout()
{
    ShownTrend s;
    addReadings(s.window, 0, 600, QStringLiteral("V"));
    s.drawn();
    QCOMPARE(s.window.plot->window(), (trend::TimeWindow{Noon, Noon + 599900}));

    // Narrowed about the pointer: the time under it stays under it.
    const QPoint middle = s.at(Noon + 300000);
    const qint64 under = s.window.plot->layout().timeAt(middle.x());
    wheel(s.window.plot, middle, 3);
    s.drawn();
    const trend::TimeWindow zoomed = s.window.plot->window();
    QVERIFY(!s.window.view().following());
    QVERIFY2(qAbs(zoomed.width() - qint64(599900 * 0.512)) < 1000, qPrintable(QString::number(zoomed.width())));
    const qint64 perPixel = zoomed.width() / s.window.plot->layout().plot.width() + 1;
    QVERIFY(qAbs(s.window.plot->layout().timeAt(middle.x()) - under) <= perPixel);

    // Held while readings go on.
    addReadings(s.window, 600, 60, QStringLiteral("V"));
    s.drawn();
    QCOMPARE(s.window.plot->window(), zoomed);

    // Dragged right by 100 pixels: earlier readings come in from the left.
    QTest::mousePress(s.window.plot, Qt::LeftButton, {}, middle);
    pointTo(s.window.plot, middle + QPoint(100, 0), Qt::LeftButton);
    QTest::mouseRelease(s.window.plot, Qt::LeftButton, {}, middle + QPoint(100, 0));
    s.drawn();
    const trend::TimeWindow dragged = s.window.plot->window();
    QCOMPARE(dragged.width(), zoomed.width());
    QVERIFY2(qAbs((zoomed.fromMs - dragged.fromMs) - 100 * zoomed.width() / (s.window.plot->layout().plot.width() - 1))
                 <= perPixel,
             qPrintable(QString::number(zoomed.fromMs - dragged.fromMs)));

    // The readout: the time and the reading under the pointer, in the middle of a ten-second block.
    pointTo(s.window.plot, s.at(Noon + 255500));
    s.drawn();
    QCOMPARE(s.window.plot->readout(), QStringLiteral("12:04:15  25 V"));
    pointTo(s.window.plot, s.at(Noon + 355500));
    s.drawn();
    QCOMPARE(s.window.plot->readout(), QStringLiteral("12:05:55  35 V"));

    // Zoomed in to milliseconds a pixel, far closer than the readings lie: the nearest is named.
    wheel(s.window.plot, s.at(Noon + 355500), 20);
    s.drawn();
    QVERIFY(s.window.plot->window().width() < 10000);
    for (int x = s.window.plot->layout().plot.left() + 1; x < s.window.plot->layout().plot.right(); x += 7) {
        pointTo(s.window.plot, QPoint(x, s.window.plot->layout().plot.center().y()));
        s.drawn();
        QVERIFY2(s.window.plot->readout().endsWith(QStringLiteral(" 35 V")), qPrintable(s.window.plot->readout()));
    }

    // Latest: following the newest reading again, the span as chosen.
    s.window.latestButton->click();
    QVERIFY(s.window.view().following());
    QCOMPARE(s.window.plot->window(), (trend::TimeWindow{Noon, Noon + 659900}));
}

void TestTrendWindow::pauseHoldsTheViewWhileReadingsGoOn()
{
    ShownTrend s;
    s.window.span->setCurrentIndex(s.window.span->findData(1));
    addReadings(s.window, 0, 120, QStringLiteral("V"));
    s.window.pauseButton->click();
    QVERIFY(s.window.view().paused());
    const QImage before = s.drawn();
    const trend::TimeWindow held = s.window.plot->window();
    QCOMPARE(held, (trend::TimeWindow{Noon + 59900, Noon + 119900}));

    addReadings(s.window, 120, 30, QStringLiteral("V"), 50);
    QCOMPARE(s.window.trend().count(), qint64(1500));
    QVERIFY(QTest::qWaitFor([&] { return s.window.lastReading->text() == QStringLiteral("64 V"); }, 1000));
    QCOMPARE(s.window.plot->window(), held);
    QCOMPARE(s.drawn(), before);

    s.window.pauseButton->click();
    QVERIFY(!s.window.view().paused());
    QCOMPARE(s.window.plot->window(), (trend::TimeWindow{Noon + 89900, Noon + 149900}));
    QVERIFY(s.drawn() != before);
}

void TestTrendWindow::unitChangeKeepsTheEarlierPart()
{
    ShownTrend s;
    addReadings(s.window, 0, 60, QStringLiteral("V"), 1);
    addReadings(s.window, 60, 60, QStringLiteral("mV"), 300);
    QVERIFY(s.window.note->text().startsWith(QStringLiteral("The unit changed from V to mV at 12:01:00")));
    QImage image = s.drawn();
    const PlotLayout layout = s.window.plot->layout();
    const int change = int(layout.xOf(Noon + 60000) + 0.5);
    // Before the change, the V part in grey on its own scale; after it, the mV part has the axis.
    QVERIFY(pixelsOf(image, EarlierColour, layout.plot.left(), change - 2, layout.plot) > 50);
    QCOMPARE(pixelsOf(image, LineColour, layout.plot.left(), change - 2, layout.plot), 0);
    QVERIFY(pixelsOf(image, LineColour, change + 2, layout.plot.right(), layout.plot) > 50);
    QCOMPARE(pixelsOf(image, EarlierColour, change + 2, layout.plot.right(), layout.plot), 0);
    QVERIFY(layout.low > 300 && layout.high < 320);
    // The marker: a line down the plot where the unit changed.
    int marked = 0;
    for (int y = layout.plot.top() + 1; y < layout.plot.bottom(); ++y)
        marked += image.pixelColor(change, y) == s.window.plot->palette().color(QPalette::Text);
    QVERIFY2(marked > layout.plot.height() / 4, qPrintable(QString::number(marked)));

    // The readout names each part's own unit.
    const struct {
        qint64 ms;
        QString readout;
    } pointed[] = {{Noon + 30500, "12:00:30  4 V"}, {Noon + 90500, "12:01:30  309 mV"}};
    for (const auto &p : pointed) {
        pointTo(s.window.plot, s.at(p.ms));
        s.drawn();
        QCOMPARE(s.window.plot->readout(), p.readout);
    }

    // Zoomed into the V part alone, V has the axis.
    wheel(s.window.plot, s.at(Noon + 20000), 8);
    s.window.plot->update();
    s.drawn();
    QVERIFY(s.window.plot->window().toMs < Noon + 60000);
    QVERIFY(s.window.plot->layout().low > 0 && s.window.plot->layout().high < 10);
}

void TestTrendWindow::fixedRange()
{
    ShownTrend s;
    addReadings(s.window, 0, 60, QStringLiteral("V"), 1);
    s.drawn();
    const PlotLayout automatic = s.window.plot->layout();
    s.window.fixedRange->setChecked(true);
    s.drawn();
    // Ticked, it starts from what was shown (as far as the boxes' decimals keep it).
    QVERIFY(qAbs(s.window.plot->layout().low - automatic.low) < 0.001);
    QVERIFY(qAbs(s.window.plot->layout().high - automatic.high) < 0.001);

    const struct {
        double low, high, shownLow, shownHigh;
    } cases[] = {{-10, 10, -10, 10}, {0, 100, 0, 100}, {20, 5, automatic.low, automatic.high}};
    for (const auto &c : cases) {
        s.window.rangeLow->setValue(c.low);
        s.window.rangeHigh->setValue(c.high);
        s.drawn();
        QCOMPARE(s.window.plot->layout().low, c.shownLow);
        QCOMPARE(s.window.plot->layout().high, c.shownHigh);
    }
    s.window.rangeLow->setValue(-10);
    s.window.rangeHigh->setValue(10);
    // Another unit is shown over its own values; the range comes back with its unit.
    addReadings(s.window, 60, 60, QStringLiteral("mV"), 300);
    s.drawn();
    QVERIFY(s.window.plot->layout().low > 300);
    addReadings(s.window, 120, 60, QStringLiteral("V"), 1);
    s.drawn();
    QCOMPARE(s.window.plot->layout().low, -10.0);
    s.window.fixedRange->setChecked(false);
    s.drawn();
    QVERIFY(s.window.plot->layout().low > 10);
}

QTEST_MAIN(TestTrendWindow)
#include "tst_trendwindow.moc"
