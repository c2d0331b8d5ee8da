/*
 * Tests TrendView, which turns operator steps into the time window a trend plot shows. Each row of
 * windows replays its steps (follow, zoom, pan, pause, resume) against a run from First to Last.
 * It then asks for the window twice, once with the run ending at Last and once after it grew to
 * Later. Whether the two windows differ shows if the view moves with new readings or holds still.
 * The second test sets a fixed value range for one unit and checks that a refused range leaves the
 * one before it.
 */
#include "trend/core/TrendView.h"

#include <QTest>

using trend::TimeWindow;
using trend::TrendView;

// Registered so that a TimeWindow can sit in a data column and be read back by QTEST.
Q_DECLARE_METATYPE(TimeWindow)

// The run in these cases: readings from 100 s to 700 s, then later ones up to 760 s.
namespace {
// Times are in milliseconds. Later is 60 s past Last, so a one-minute window that follows moves
// from {640000, 700000} to {700000, 760000}, and the two do not overlap.
constexpr qint64 First = 100000, Last = 700000, Later = 760000;

// One step an operator takes on the view.
struct Step {
    // Chooses which of the view's methods windows() calls with this step.
    enum Kind { Follow, Zoom, Pan, Pause, Resume } kind;
    // Kept as a double so that it can hold a zoom factor; windows() casts it back to qint64 for a
    // follow span or a pan shift.
    double amount = 0; // span, factor or shift
    // Read only for Zoom: the time under the pointer, which keeps its place in the window.
    qint64 atMs = 0;
};
using Steps = QList<Step>;
} // namespace
// Registered so that a whole list of steps can be one data column.
Q_DECLARE_METATYPE(Steps)

namespace QTest {
// QCOMPARE and QTEST print a mismatched window as "from to to". QTest frees the returned string
// with delete[], so it is allocated with qstrdup.
template <>
char *toString(const TimeWindow &w)
{
    return qstrdup(QByteArray::number(w.fromMs) + " to " + QByteArray::number(w.toMs));
}
} // namespace QTest

class TestTrendView : public QObject {
    Q_OBJECT
private slots:
    void windows_data();
    void windows();
    void fixedRangeHoldsForItsUnit_data();
    void fixedRangeHoldsForItsUnit();
};

void TestTrendView::windows_data()
{
    // steps is replayed in order on a fresh view; the other three columns are what the view must
    // give afterwards.
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<TimeWindow>("atLast");  // the window with the run ending at Last
    QTest::addColumn<TimeWindow>("atLater"); // and once readings went on to Later
    QTest::addColumn<bool>("following");

    // Builders for the rows; Follow and Pan leave atMs at 0, since only Zoom reads it.
    const auto follow = [](qint64 span) { return Step{Step::Follow, double(span)}; };
    const auto zoom = [](double factor, qint64 at) { return Step{Step::Zoom, factor, at}; };
    const auto pan = [](qint64 by) { return Step{Step::Pan, double(by)}; };
    const Step pause{Step::Pause}, resume{Step::Resume};

    // With no steps the view shows the whole run and follows it, so the window grows from {First,
    // Last} to {First, Later}.
    QTest::newRow("all of the run, growing") << Steps{} << TimeWindow{First, Last} << TimeWindow{First, Later} << true;
    QTest::newRow("last minute, following") << Steps{follow(60000)} << TimeWindow{Last - 60000, Last}
                                            << TimeWindow{Later - 60000, Later} << true;
    // Halving 600 s gives 300 s. 400000 lies at the middle of the run, so the window is 250000 to
    // 550000. It no longer reaches Last, so it holds.
    QTest::newRow("zoom in about the middle holds the window")
        << Steps{zoom(0.5, 400000)} << TimeWindow{250000, 550000} << TimeWindow{250000, 550000} << false;
    // 0.1 of 600 s is 60 s. Zooming about Last keeps the right edge at Last, so the view still
    // touches the newest reading and goes on following.
    QTest::newRow("zoom in about the newest reading goes on following")
        << Steps{zoom(0.1, Last)} << TimeWindow{Last - 60000, Last} << TimeWindow{Later - 60000, Later} << true;
    // After follow the window is 640000..700000, and the pointer at 655000 sits a quarter of the
    // way in. At half the width (30000 ms) it stays a quarter in: 647500..677500.
    QTest::newRow("zoom keeps the pointer's time in place")
        << Steps{follow(60000), zoom(0.5, Last - 45000)} << TimeWindow{Last - 52500, Last - 22500}
        << TimeWindow{Last - 52500, Last - 22500} << false;
    // 0.0001 of 600 s would be 60 ms; the window is clamped to 1000 ms about 400000.
    QTest::newRow("zoom in stops at a second") << Steps{zoom(0.0001, 400000)} << TimeWindow{399500, 400500}
                                               << TimeWindow{399500, 400500} << false;
    // The second zoom would make 3000 s from a 300 s window. That is clamped to the run, and the
    // whole run follows again.
    QTest::newRow("zoom out stops at the whole run, and follows it")
        << Steps{zoom(0.5, 400000), zoom(10, 400000)} << TimeWindow{First, Last} << TimeWindow{First, Later}
        << true;
    // A 1000 s pan back would start before First, so the window is pushed back inside the run at
    // {First, First + 60000}.
    QTest::newRow("pan back holds, inside the run")
        << Steps{follow(60000), pan(-1000000)} << TimeWindow{First, First + 60000}
        << TimeWindow{First, First + 60000} << false;
    // The first pan gives 520000..580000. +500000 would pass Last, so the window stops at Last and
    // following resumes.
    QTest::newRow("pan forward to the newest reading follows again")
        << Steps{follow(60000), pan(-120000), pan(500000)} << TimeWindow{Last - 60000, Last}
        << TimeWindow{Later - 60000, Later} << true;
    // Choosing a span brings back following even after a zoom had held the window.
    QTest::newRow("a span chosen again follows") << Steps{zoom(0.5, 400000), follow(300000)}
                                                 << TimeWindow{Last - 300000, Last}
                                                 << TimeWindow{Later - 300000, Later} << true;
    // Paused, the window stays put when the run grows, yet following() stays true: the pause holds
    // without dropping the follow.
    QTest::newRow("paused, the view stays") << Steps{follow(60000), pause} << TimeWindow{Last - 60000, Last}
                                            << TimeWindow{Last - 60000, Last} << true;
    QTest::newRow("paused, all of the run stays")
        << Steps{pause} << TimeWindow{First, Last} << TimeWindow{First, Last} << true;
    // -30000 gives 610000..670000. +100000 is clamped at Last, the end when paused, even when the
    // window is asked for with Later.
    QTest::newRow("paused, panning stays inside what was paused")
        << Steps{follow(60000), pause, pan(-30000), pan(100000)} << TimeWindow{Last - 60000, Last}
        << TimeWindow{Last - 60000, Last} << true;
    QTest::newRow("resumed, it follows again") << Steps{follow(60000), pause, resume}
                                               << TimeWindow{Last - 60000, Last}
                                               << TimeWindow{Later - 60000, Later} << true;
    // A zoom while paused holds the window, and resume does not undo that hold.
    QTest::newRow("resumed, a held window stays held")
        << Steps{pause, zoom(0.5, 400000), resume} << TimeWindow{250000, 550000} << TimeWindow{250000, 550000}
        << false;
}

// Every step sees the run as First..Last; Pause and Resume pass Last as the newest reading at that
// moment.
void TestTrendView::windows()
{
    QFETCH(Steps, steps);
    TrendView view;
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Follow: view.follow(qint64(step.amount)); break;
        case Step::Zoom: view.zoom(step.amount, step.atMs, First, Last); break;
        case Step::Pan: view.pan(qint64(step.amount), First, Last); break;
        case Step::Pause: view.setPaused(true, Last); break;
        case Step::Resume: view.setPaused(false, Last); break;
        }
    }
    // The window is read for two run ends to tell apart a view that follows from one that holds.
    QTEST(view.window(First, Last), "atLast");
    QTEST(view.window(First, Later), "atLater");
    QTEST(view.following(), "following");
}

// Only a finite range with low below high is taken.
void TestTrendView::fixedRangeHoldsForItsUnit_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a range") << -1.0 << 5.0 << true;
    QTest::newRow("upside down") << 5.0 << -1.0 << false;
    QTest::newRow("no width") << 2.0 << 2.0 << false;
    QTest::newRow("not a number") << qQNaN() << 2.0 << false;
    QTest::newRow("endless") << 0.0 << qInf() << false;
}

// Sets 0..1 for V first, so that a refused range has an earlier one to fall back on.
void TestTrendView::fixedRangeHoldsForItsUnit()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(bool, taken);
    TrendView view;
    QVERIFY(view.setFixedRange(0, 1, QStringLiteral("V")));
    QCOMPARE(view.setFixedRange(low, high, QStringLiteral("V")), taken);
    // A range refused leaves the one before.
    const std::optional<trend::ValueRange> range = view.fixedRange(QStringLiteral("V"));
    QVERIFY(range);
    QCOMPARE(range->low, taken ? low : 0.0);
    QCOMPARE(range->high, taken ? high : 1.0);
    // Ranges are kept per unit: setting one for V gives mV none.
    QVERIFY(!view.fixedRange(QStringLiteral("mV")));
    // Going automatic removes the range set for V.
    view.setAutomaticRange();
    QVERIFY(!view.fixedRange(QStringLiteral("V")));
}

// Runs without an application object; these tests need only the view's own calculations.
QTEST_APPLESS_MAIN(TestTrendView)
#include "tst_trendview.moc"
