/*
 * Tests the trend library through Qt Test by feeding Trend objects readings (a time in ms, a value
 * as text, a unit) and checking the results. They cover how the value text is parsed, how a unit
 * change starts a new series, how readings past Limits are compacted into buckets, and how
 * decimate() reduces a series to per-column min, max, first and last values over a span. Helpers
 * in the anonymous namespace build one large synthetic flood of readings and cache a Trend fed
 * with it for each level count. Compacted output can then be compared column by column with an
 * uncompacted Trend fed the same readings. The tick helpers valueTicks, tickDecimals and
 * timeStepMs are checked against fixed expectations.
 */
#include "trend/core/Trend.h"

#include <QTest>

#include <map>
#include <set>

using trend::Limits;
using trend::Trend;

// Readings as written, each at ms from a start.
using Readings = QList<QPair<qint64, QString>>;

// Qt Test runs these slots in declaration order; each slot ending in _data declares the columns
// and rows that the slot of the same name without the suffix fetches with QFETCH.
class TestTrend : public QObject {
    Q_OBJECT
private slots:
    void valuesAndGaps();
    void unitChangeStartsSeries();
    void timesNeverGoBack_data();
    void timesNeverGoBack();
    void decimateKeepsExtremesAndBreaksAtGaps();
    void decimateMatchesEveryPoint();
    void decimateWindow();
    void memoryStaysBounded_data();
    void memoryStaysBounded();
    void decimateExactOverRecent_data();
    void decimateExactOverRecent();
    void envelopeOverCompacted_data();
    void envelopeOverCompacted();
    void unitsSplitWhileCompacting();
    void gapInsideACompactedBucket_data();
    void gapInsideACompactedBucket();
    void valueTicks_data();
    void valueTicks();
    void timeStep();
};

// Copies the readings kept as taken into a QList so QCOMPARE can check size and element order;
// unreadable readings show up here as NaN.
static QList<double> valuesOf(const trend::Series &series)
{
    return QList<double>(series.recentValues.begin(), series.recentValues.end());
}

void TestTrend::valuesAndGaps()
{
    Trend t;
    // Covers several parse cases: a comma read as a decimal point ("+12,500" gives 12.5), leading
    // spaces and an exponent ("  1.5e3" gives 1500), and trailing spaces, an empty string and a
    // second point, which all become gaps.
    const QStringList written = {"+12.345", "ERR", "+12,500", "-0.001", "  1.5e3", "OVER  ", "", "+1.2.3"};
    for (int i = 0; i < written.size(); ++i)
        t.add(1000 + i, written[i], written[i] == QLatin1String("ERR") ? QString() : QStringLiteral("V     "));
    // The ERR records carry an empty unit and the padded "V     " trims to "V", so no reading here
    // starts a second series.
    QCOMPARE(t.series().size(), std::size_t(1));
    const QList<double> values = valuesOf(*t.current());
    QCOMPARE(values.size(), written.size());
    const QList<double> numbers = {12.345, 0, 12.5, -0.001, 1500, 0, 0, 0};
    const QList<bool> gaps = {false, true, false, false, false, true, true, true};
    for (int i = 0; i < values.size(); ++i) {
        // Each position must be NaN exactly when it is a gap; the number is compared only where a
        // value was read.
        QCOMPARE(std::isnan(values[i]), gaps[i]);
        if (!gaps[i])
            QCOMPARE(values[i], numbers[i]);
    }
    QCOMPARE(t.current()->unit, QStringLiteral("V"));
    // lastValue keeps the raw text of the last reading even when that text could not be read as a
    // number.
    QCOMPARE(t.lastValue(), QStringLiteral("+1.2.3"));
    // The count includes gaps: all eight records, not the four numbers.
    QCOMPARE(t.count(), qint64(written.size()));
}

void TestTrend::unitChangeStartsSeries()
{
    Trend t;
    QCOMPARE(t.current(), nullptr);
    // An ERR with no unit never starts a series, even as the very first record; it is counted into
    // the V series that follows.
    QVERIFY(!t.add(1, "ERR", QString())); // before any reading: no unit yet
    QVERIFY(!t.add(2, "+1.000", "V     "));
    QVERIFY(!t.add(3, "ERR", QString()));
    // "V" equals the trimmed "V     ", so the unit is unchanged and add returns false.
    QVERIFY(!t.add(4, "+2.000", "V"));
    QVERIFY(t.add(5, "+3.000", "mV    "));
    QVERIFY(!t.add(6, "ERR", QString()));
    QVERIFY(t.add(7, "+4.000", "V     "));
    QCOMPARE(t.series().size(), std::size_t(3));
    QCOMPARE(t.series()[0].unit, QStringLiteral("V"));
    // Four records: the ERRs at 1 and 3 plus the readings at 2 and 4.
    QCOMPARE(t.series()[0].count, qint64(4));
    QCOMPARE(t.series()[1].unit, QStringLiteral("mV"));
    // The mV series holds the reading at 5 and the ERR at 6.
    QCOMPARE(t.series()[1].count, qint64(2));
    // The third series was started at 7, so it holds only that time.
    QCOMPARE(t.current()->recentTimes, (std::vector<qint64>{7}));
    QCOMPARE(t.lastUnit(), QStringLiteral("V"));
}

void TestTrend::timesNeverGoBack_data()
{
    QTest::addColumn<int>("recent");
    // With the default recent limit all eight readings fit uncompacted; the test below expects
    // older to be empty exactly when recent is at least 8.
    QTest::newRow("kept as taken") << Limits{}.recent;
    QTest::newRow("compacted") << 2; // all but the last few
}

void TestTrend::timesNeverGoBack()
{
    QFETCH(int, recent);
    Limits limits;
    limits.recent = recent;
    Trend t(limits);
    // Times go backwards three times: 1500 after 2000, 2400 after 2500, and 100 after 3000.
    for (qint64 ms : {1000, 2000, 1500, 2500, 2400, 3000, 100, 3100})
        t.add(ms, "+1.000", "V");
    // Each backward time is raised to the latest time so far: 1500 becomes 2000, 2400 becomes 2500
    // and 100 becomes 3000.
    const std::vector<qint64> taken = {1000, 2000, 2000, 2500, 2500, 3000, 3000, 3100};
    const trend::Series &series = *t.current();
    // The times kept, compacted and as taken, in order.
    std::vector<qint64> kept;
    // forEach hands over each bucket with its width; the four times of each bucket are gathered in
    // the order they are visited, ahead of the recent times.
    series.older.forEach([&](const trend::Bucket &bucket, qint64) {
        for (qint64 ms : {bucket.firstMs, bucket.lowMs, bucket.highMs, bucket.lastMs})
            kept.push_back(ms);
    });
    kept.insert(kept.end(), series.recentTimes.begin(), series.recentTimes.end());
    // Bucket times followed by recent times must form one non-decreasing sequence, so compaction
    // never reorders time.
    QVERIFY(std::is_sorted(kept.begin(), kept.end()));
    QCOMPARE(std::set<qint64>(kept.begin(), kept.end()), std::set<qint64>(taken.begin(), taken.end()));
    // The readings kept as taken are the tail of the raised times, matched element by element
    // against the end of taken.
    QVERIFY(std::equal(series.recentTimes.begin(), series.recentTimes.end(), taken.end() - series.recentTimes.size()));
    QCOMPARE(series.recentTimes.empty(), false);
    QCOMPARE(series.older.empty(), recent >= 8);
    QCOMPARE(series.firstMs, qint64(1000));
    QCOMPARE(series.lastMs, qint64(3100));
    QCOMPARE(t.lastMs(), qint64(3100));
    QCOMPARE(series.count, qint64(taken.size()));
    // Over 1000..3100 with 22 columns the scale is 21/2100, one column per 100 ms, so the times
    // 1000, 2000, 2500, 3000 and 3100 land in columns 0, 10, 15, 20 and 21.
    const trend::Decimated d = trend::decimate(series, 1000, 3100, 22);
    for (int c : {0, 10, 15, 20, 21})
        QVERIFY2(d.columns[std::size_t(c)].any, qPrintable(QString::number(c)));
}

void TestTrend::decimateKeepsExtremesAndBreaksAtGaps()
{
    Trend t;
    // Ten columns over 0..9 ms, one per ms.
    const QList<QPair<qint64, QString>> stream = {{0, "1"},   {0, "5"},   {0, "3"}, {1, "2"}, {2, "ERR"},
                                                  {3, "4"},   {4, "-1"},  {4, "ERR"}, {4, "7"}, {5, "6"},
                                                  {8, "0.5"}};
    for (const auto &[ms, value] : stream)
        t.add(ms, value, value == QLatin1String("ERR") ? QString() : QStringLiteral("V"));
    // Ten columns over 0..9 ms give a scale of 9/9, so each ms maps to the column of the same
    // number.
    const trend::Decimated d = trend::decimate(*t.current(), 0, 9, 10);
    QCOMPARE(d.columns.size(), std::size_t(10));
    QVERIFY(d.any);
    QCOMPARE(d.low, -1.0);
    QCOMPARE(d.high, 7.0);
    const trend::Column &c0 = d.columns[0];
    QVERIFY(c0.any && !c0.joined);
    // Column 0 holds 1, 5, 3 at ms 0: min 1, max 5, first 1, last 3, and nothing before it to join
    // to.
    QCOMPARE((QList<double>{c0.min, c0.max, c0.first, c0.last}), (QList<double>{1, 5, 1, 3}));
    QVERIFY(d.columns[1].joined);
    // Column 2 received only the ERR, so it has no value.
    QVERIFY(!d.columns[2].any);
    QVERIFY(!d.columns[3].joined); // an ERR lies between column 1 and column 3
    const trend::Column &c4 = d.columns[4];
    // The ERR at ms 4 lies between -1 and 7 inside the column; the column is still joined because
    // joining concerns the step from the previous column's last value to this column's first.
    QCOMPARE((QList<double>{c4.min, c4.max, c4.first, c4.last}), (QList<double>{-1, 7, -1, 7}));
    QVERIFY(c4.joined);
    // The ERR in column 4 came before its last value 7, so the step from 7 to 6 is unbroken.
    QVERIFY(d.columns[5].joined);
    QVERIFY(d.columns[8].any && d.columns[8].joined); // across empty columns, no gap
    QVERIFY(!d.columns[9].any);
}

void TestTrend::decimateMatchesEveryPoint()
{
    Trend t;
    std::vector<std::pair<qint64, double>> points;
    for (int i = 0; i < 40000; ++i) {
        const double v = std::sin(i * 0.01) * 100 + (i % 7);
        points.push_back({i * 3, v});
        // The value is written to three decimals, so the expected extremes below are computed from
        // the text as read back, not from v.
        t.add(i * 3, QString::number(v, 'f', 3), "V");
    }
    const int width = 613;
    // 39999 intervals of 3 ms give 119997 ms over 612 column steps, about 196 ms or 65 readings
    // per column, so every column receives readings.
    const qint64 from = 0, to = 39999 * 3;
    const trend::Decimated d = trend::decimate(*t.current(), from, to, width);
    std::vector<double> lo(width, 1e300), hi(width, -1e300);
    for (const auto &[ms, v] : points) {
        // Maps each time to its column with the same rounding the test expects from decimate: ms
        // scaled by (width - 1) / span, plus 0.5, truncated.
        const int c = int(double(ms - from) * (width - 1) / double(to - from) + 0.5);
        const double written = QString::number(v, 'f', 3).toDouble();
        lo[c] = std::min(lo[c], written);
        hi[c] = std::max(hi[c], written);
    }
    for (int c = 0; c < width; ++c) {
        QVERIFY(d.columns[c].any);
        QCOMPARE(d.columns[c].min, lo[c]);
        QCOMPARE(d.columns[c].max, hi[c]);
        // No reading is a gap, so every column joins the one before it; column 0 has nothing
        // before it.
        QCOMPARE(d.columns[c].joined, c > 0);
    }
}

void TestTrend::decimateWindow()
{
    Trend t;
    for (int i = 0; i < 100; ++i)
        t.add(i * 1000, QString::number(i), "V");
    // The last 10 s: only readings 89..99 count.
    const trend::Decimated d = trend::decimate(*t.current(), 89000, 99000, 11);
    QCOMPARE(d.low, 89.0);
    QCOMPARE(d.high, 99.0);
    for (const trend::Column &column : d.columns)
        QVERIFY(column.any && column.min == column.max);
    QVERIFY(!d.columns[0].joined); // what came before the window is not drawn
    // A single moment: everything in column 0.
    const trend::Decimated one = trend::decimate(*t.current(), 5000, 5000, 50);
    QVERIFY(one.columns[0].any);
    QCOMPARE(one.low, 5.0);
    // A width of zero yields no columns at all.
    QVERIFY(trend::decimate(*t.current(), 0, 1000, 0).columns.empty());
}

namespace {

// Readings as entered: a value written to three decimals, its unit ("" for a record that was no reading).
struct Taken {
    // Time of the record in ms.
    qint64 ms;
    // value is "ERR" or a number written to three decimals; unit is empty for ERR.
    QString value, unit;
};

// A flood: 200,000 readings at 4,388 a second, a swing with noise, an ERR now and
// then and stretches of nothing but ERR (over a millisecond each).
const std::vector<Taken> &flood()
{
    // A function-local static, so the 200,000 records are built once on first call and shared by
    // every test that uses them.
    static const std::vector<Taken> readings = [] {
        std::vector<Taken> made;
        constexpr qint64 Start = 1'800'000'000'000;
        for (int i = 0; i < 200000; ++i) {
            // Integer division spreads 4,388 readings over each second, so several readings often
            // share one millisecond.
            const qint64 ms = Start + qint64(i) * 1000 / 4388;
            // Besides every 997th record, i % 50000 from 20001 to 20399 gives 399 ERRs in a row,
            // about 91 ms at this rate, four times in the run.
            const bool err = i % 997 == 0 || (i % 50000 > 20000 && i % 50000 < 20400);
            // A slow sine of amplitude 10 plus a term between 0 and just under 4 that varies from
            // record to record.
            const double v = 10 * std::sin(i / 3000.0) + (i * 7919 % 1000) / 250.0;
            made.push_back({ms, err ? QStringLiteral("ERR") : QString::number(v, 'f', 3),
                            err ? QString() : QStringLiteral("V")});
        }
        return made;
    }();
    return readings;
}

// The flood taken in with readings kept as taken from the last 1,000 to 2,000 on,
// and levels of compacted ones; levels 0: none compacted.
const Trend &fedFlood(int levels)
{
    // Cache of fed Trends keyed by levels; std::map keeps its elements in place on insert, so
    // references returned earlier stay valid.
    static std::map<int, Trend> fed;
    auto it = fed.find(levels);
    if (it == fed.end()) {
        Limits limits;
        // For levels 0 the recent limit is 1 << 30, far above the 200,000 records, so nothing is
        // compacted and decimate on it sees every reading.
        limits.recent = levels > 0 ? 1000 : 1 << 30;
        // levels is raised to at least 1 for the Limits even when 0 asks for no compaction.
        limits.levels = std::max(1, levels);
        Trend t(limits);
        for (const Taken &r : flood())
            t.add(r.ms, r.value, r.unit);
        it = fed.emplace(levels, std::move(t)).first;
    }
    return it->second;
}

// Column of a time as the tests expect it from decimate; for example from 0, to 9 and width 10 map
// ms 4 to int(4 * 1 + 0.5), which is 4.
int columnOf(qint64 ms, qint64 from, qint64 to, int width)
{
    // A span of zero is treated as 1 ms, so the division is defined and every time maps by its
    // offset alone.
    const double scale = double(width - 1) / double(std::max<qint64>(to - from, 1));
    // Times outside the span are pinned to the first or last column.
    return std::clamp(int(double(ms - from) * scale + 0.5), 0, width - 1);
}

QString columnText(const trend::Column &c)
{
    // Renders every field of a column for failure messages.
    return QStringLiteral("any %1 joined %2 min %3 max %4 first %5 last %6")
        .arg(c.any)
        .arg(c.joined)
        .arg(c.min)
        .arg(c.max)
        .arg(c.first)
        .arg(c.last);
}

bool sameColumn(const trend::Column &a, const trend::Column &b)
{
    // Two columns without data count as equal whatever their other fields hold; otherwise all
    // values and joined must match exactly.
    return a.any == b.any && (!a.any || (a.min == b.min && a.max == b.max && a.first == b.first && a.last == b.last
                                         && a.joined == b.joined));
}

} // namespace

void TestTrend::memoryStaysBounded_data()
{
    QTest::addColumn<double>("perSecond");
    QTest::addColumn<qint64>("readings");
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("levelCap");
    QTest::addColumn<int>("recent");
    QTest::addColumn<double>("mostMegabytes");
    const Limits usual;
    // 4,388 a second for 600 s is 2,632,800 readings, allowed at most 3 MB.
    QTest::newRow("10 minutes at 4,388 a second") << 4388.0 << qint64(4388 * 600) << usual.levels
                                                  << usual.levelCap << usual.recent << 3.0;
    // Every level full: the most the usual limits take.
    QTest::newRow("a year, one a minute") << 1.0 / 60 << qint64(525600) << usual.levels << usual.levelCap
                                          << usual.recent << 5.0;
    // Small limits, so that the top level doubles its width again and again.
    QTest::newRow("small limits, months at one a second")
        << 1.0 << qint64(300000) << 3 << 16 << 64 << 0.01;
}

void TestTrend::memoryStaysBounded()
{
    QFETCH(double, perSecond);
    QFETCH(qint64, readings);
    QFETCH(int, levels);
    QFETCH(int, levelCap);
    QFETCH(int, recent);
    QFETCH(double, mostMegabytes);
    Limits limits;
    limits.levels = levels;
    limits.levelCap = levelCap;
    limits.recent = recent;
    Trend t(limits);
    // The 1000 value strings are formatted once and reused by index, so the loop spends its time
    // in add rather than in formatting numbers.
    QStringList written;
    for (int i = 0; i < 1000; ++i)
        written << QString::number(std::sin(i) * 50, 'f', 3);
    const QString volts = QStringLiteral("V");
    constexpr qint64 Start = 1'800'000'000'000;
    double low = 1e300, high = -1e300;
    std::size_t mostBuckets = 0, mostRecent = 0;
    for (qint64 i = 0; i < readings; ++i) {
        const qint64 ms = Start + qint64(double(i) * 1000 / perSecond);
        // Every 1009th record is an ERR, with an empty unit so that it does not start a series.
        const bool err = i % 1009 == 0;
        const QString &value = written[int(i * 7919 % 1000)];
        t.add(ms, err ? QStringLiteral("ERR") : value, err ? QString() : volts);
        if (!err) {
            low = std::min(low, value.toDouble());
            high = std::max(high, value.toDouble());
        }
        // Storage is sampled every 4096 readings and after the last, taking the largest bucket
        // count and the largest capacity of either recent vector.
        if (i % 4096 == 0 || i + 1 == readings) {
            const trend::Series &s = *t.current();
            mostBuckets = std::max(mostBuckets, s.older.bucketCount());
            mostRecent = std::max({mostRecent, s.recentTimes.capacity(), s.recentValues.capacity()});
        }
    }
    const trend::Series &series = *t.current();
    QCOMPARE(t.count(), readings);
    QCOMPARE(series.count, readings);
    // What the memory depends on: readings kept as taken, and buckets.
    QVERIFY2(mostRecent <= std::size_t(2 * recent), qPrintable(QString::number(mostRecent)));
    QVERIFY2(mostBuckets <= series.older.bucketBound(), qPrintable(QString::number(mostBuckets)));
    // The bound is levels times (levelCap + 1); with the small row that is 3 * 17 = 51 buckets.
    QCOMPARE(series.older.bucketBound(), std::size_t(levels) * std::size_t(levelCap + 1));
    QVERIFY(!series.older.empty());
    // Each reading kept as taken costs a time and a value; for example 128 of them cost 128 * 16 =
    // 2048 bytes on common platforms with 8-byte qint64 and double.
    const double megabytes = double(mostRecent * (sizeof(qint64) + sizeof(double)) + mostBuckets * sizeof(trend::Bucket)) / 1e6;
    qInfo("%lld readings: at most %zu kept as taken, %zu buckets: %.2f MB", readings, mostRecent, mostBuckets, megabytes);
    QVERIFY(megabytes <= mostMegabytes);

    // Older buckets are no narrower than newer, and all lie before the readings kept as taken.
    qint64 width = std::numeric_limits<qint64>::max(), before = series.firstMs;
    series.older.forEach([&](const trend::Bucket &bucket, qint64 bucketWidth) {
        // Widths may only shrink from one bucket to the next, so forEach goes from oldest to
        // newest with older buckets at least as wide.
        QVERIFY(bucketWidth <= width);
        width = bucketWidth;
        // Buckets without data have no meaningful times and are left out of the ordering checks.
        if (bucket.any) {
            QVERIFY(bucket.firstMs >= before);
            // The times of the low and high readings lie within the bucket's first and last times.
            QVERIFY(bucket.firstMs <= bucket.lowMs && bucket.lowMs <= bucket.lastMs);
            QVERIFY(bucket.firstMs <= bucket.highMs && bucket.highMs <= bucket.lastMs);
            before = bucket.lastMs;
        }
    });
    // The last bucket ends no later than the first reading kept as taken.
    QVERIFY(before <= series.recentFromMs());
    // The whole run still shows its extremes.
    const trend::Decimated d = trend::decimate(series, series.firstMs, series.lastMs, 800);
    // Compaction keeps the extremes: low and high over the whole run equal those of every non-ERR
    // value fed in.
    QCOMPARE(d.low, low);
    QCOMPARE(d.high, high);
    QVERIFY(d.columns.front().any && d.columns.back().any);
}

void TestTrend::decimateExactOverRecent_data()
{
    // from is recentFromMs plus this offset; a span of -1 below means up to the series' last time.
    QTest::addColumn<qint64>("fromAfter"); // ms after the first reading kept as taken
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("width");
    QTest::newRow("all kept as taken, wide") << qint64(0) << qint64(-1) << 613;
    QTest::newRow("all kept as taken, narrow") << qint64(0) << qint64(-1) << 7;
    QTest::newRow("a stretch, a column per reading or so") << qint64(50) << qint64(100) << 400;
    // A 60 s span starting 100 ms into the recent readings runs well past the last reading,
    // leaving the later columns empty.
    QTest::newRow("past the last reading") << qint64(100) << qint64(60000) << 800;
    QTest::newRow("one moment") << qint64(120) << qint64(0) << 50;
}

// Where the readings are kept as taken, the columns are what they were before anything was compacted.
void TestTrend::decimateExactOverRecent()
{
    QFETCH(qint64, fromAfter);
    QFETCH(qint64, span);
    QFETCH(int, width);
    // Default levels with 1000 recent, so the flood's earlier readings are compacted.
    const Trend &compacted = fedFlood(Limits{}.levels);
    const Trend &exact = fedFlood(0); // what decimate() gave before anything was compacted
    const trend::Series &series = *compacted.current();
    // Makes sure compaction happened, so the comparison is not trivially between two uncompacted
    // series.
    QVERIFY(series.older.bucketCount() > 0);
    QVERIFY(series.recentTimes.size() >= 1000 && series.recentTimes.size() < 2000);
    QVERIFY(exact.current()->older.empty());
    // The span starts at or after the first reading kept as taken, so every column is drawn from
    // exact readings and must match the uncompacted Trend field for field, joined included.
    const qint64 from = series.recentFromMs() + fromAfter;
    const qint64 to = span < 0 ? series.lastMs : from + span;
    const trend::Decimated got = trend::decimate(series, from, to, width);
    const trend::Decimated want = trend::decimate(*exact.current(), from, to, width);
    QVERIFY(want.any);
    QCOMPARE(got.any, want.any);
    QCOMPARE(got.low, want.low);
    QCOMPARE(got.high, want.high);
    QCOMPARE(got.columns.size(), want.columns.size());
    for (int c = 0; c < width; ++c)
        QVERIFY2(sameColumn(got.columns[std::size_t(c)], want.columns[std::size_t(c)]),
                 qPrintable(QStringLiteral("column %1: %2, not %3")
                                .arg(c)
                                .arg(columnText(got.columns[std::size_t(c)]), columnText(want.columns[std::size_t(c)]))));
}

void TestTrend::envelopeOverCompacted_data()
{
    QTest::addColumn<int>("levels");
    // Fractions of the run's length from firstMs, so 0.4 and 0.6 select its middle fifth.
    QTest::addColumn<double>("fromPart"); // of the run, from its start
    QTest::addColumn<double>("toPart");
    QTest::addColumn<int>("width");
    // The least share of the exact columns' summed ranges that the compacted columns must still
    // show.
    QTest::addColumn<double>("leastDrawn"); // of the columns' ranges, added up
    const int usual = Limits{}.levels;
    QTest::newRow("all of the run") << usual << 0.0 << 1.0 << 600 << 0.99;
    QTest::newRow("all of the run, wide") << usual << 0.0 << 1.0 << 1900 << 0.98;
    QTest::newRow("the last third") << usual << 2 / 3.0 << 1.0 << 700 << 0.99;
    QTest::newRow("a stretch of the middle") << usual << 0.4 << 0.6 << 500 << 0.99;
    // Fewer levels, the top one doubling its width: coarser where the run is older.
    QTest::newRow("one level, all of the run") << 1 << 0.0 << 1.0 << 600 << 0.85;
    QTest::newRow("two levels, the last third") << 2 << 2 / 3.0 << 1.0 << 600 << 0.7;
}

// Over the compacted part: each column exact wherever no bucket straddles its
// edges, never wider than the readings in it, gaps breaking the line.
void TestTrend::envelopeOverCompacted()
{
    QFETCH(int, levels);
    QFETCH(double, fromPart);
    QFETCH(double, toPart);
    QFETCH(int, width);
    QFETCH(double, leastDrawn);
    const Trend &compacted = fedFlood(levels);
    const Trend &exact = fedFlood(0);
    const trend::Series &series = *compacted.current();
    const qint64 first = series.firstMs, length = series.lastMs - series.firstMs;
    const qint64 from = first + qint64(double(length) * fromPart), to = first + qint64(double(length) * toPart);
    // The span must start in the compacted part, or this test would only repeat
    // decimateExactOverRecent.
    QVERIFY(from < series.recentFromMs());
    const trend::Decimated got = trend::decimate(series, from, to, width);
    const trend::Decimated want = trend::decimate(*exact.current(), from, to, width);

    // Buckets whose readings straddle a column's edge, or the span's.
    std::vector<std::pair<qint64, qint64>> straddling;
    std::vector<bool> reached(std::size_t(width), false); // by one of them
    series.older.forEach([&](const trend::Bucket &bucket, qint64) {
        // Buckets without data or wholly outside the span cannot affect any column.
        if (!bucket.any || bucket.lastMs < from || bucket.firstMs > to)
            return;
        const int a = columnOf(bucket.firstMs, from, to, width), b = columnOf(bucket.lastMs, from, to, width);
        // A bucket straddles when its first and last readings land in different columns or it runs
        // past either end of the span; every column from a to b is marked as reached.
        if (a != b || bucket.firstMs < from || bucket.lastMs > to) {
            straddling.emplace_back(bucket.firstMs, bucket.lastMs);
            for (int c = a; c <= b; ++c)
                reached[std::size_t(c)] = true;
        }
    });
    // The range of each column's readings outside those buckets: what the column must show at least.
    std::vector<double> innerLow(std::size_t(width), 1e300), innerHigh(std::size_t(width), -1e300);
    auto next = straddling.begin();
    for (const Taken &r : flood()) {
        // Readings outside the span and ERR records (empty unit) add nothing to any column's
        // range.
        if (r.ms < from || r.ms > to || r.unit.isEmpty())
            continue;
        // Both the flood and the straddling list run forward in time, so one pointer skips buckets
        // that end before this reading.
        while (next != straddling.end() && next->second < r.ms)
            ++next;
        // Readings inside a straddling bucket are left out, but only in the compacted part;
        // readings kept as taken are always counted.
        if (next != straddling.end() && next->first <= r.ms && r.ms < series.recentFromMs())
            continue;
        const std::size_t c = std::size_t(columnOf(r.ms, from, to, width));
        innerLow[c] = std::min(innerLow[c], r.value.toDouble());
        innerHigh[c] = std::max(innerHigh[c], r.value.toDouble());
    }
    int exactColumns = 0, withValues = 0;
    double drawnRange = 0, trueRange = 0;
    for (int c = 0; c < width; ++c) {
        const trend::Column &g = got.columns[std::size_t(c)], &w = want.columns[std::size_t(c)];
        const QString where = QStringLiteral("column %1: %2, not %3").arg(c).arg(columnText(g), columnText(w));
        withValues += w.any;
        // A column no straddling bucket reaches must be identical to the uncompacted one.
        if (!reached[std::size_t(c)]) {
            QVERIFY2(sameColumn(g, w), qPrintable(where));
            exactColumns += w.any;
        }
        // Every value drawn is a reading in its column: the range is never wider than theirs...
        QVERIFY2(!g.any || (w.any && g.min >= w.min && g.max <= w.max), qPrintable(where));
        // ...and takes in every reading outside the buckets that straddle its edges.
        if (innerLow[std::size_t(c)] <= innerHigh[std::size_t(c)])
            QVERIFY2(g.any && g.min <= innerLow[std::size_t(c)] && g.max >= innerHigh[std::size_t(c)],
                     qPrintable(where));
        // A line is drawn only where one was: every gap still breaks it.
        QVERIFY2(!g.any || !g.joined || w.joined, qPrintable(where));
        // drawnRange and trueRange sum the ranges of columns that have data in the exact run; a
        // column drawn empty adds 0 to drawnRange.
        if (w.any) {
            drawnRange += g.any ? g.max - g.min : 0;
            trueRange += w.max - w.min;
        }
    }
    qInfo("%d of %d columns exact; the columns' ranges drawn %.1f %% of theirs", exactColumns, withValues,
          100 * drawnRange / trueRange);
    QVERIFY(drawnRange >= leastDrawn * trueRange);
    // Only over the whole run must the overall extremes match exactly, since a partial span can
    // cut a bucket that holds an extreme.
    if (fromPart == 0.0 && toPart == 1.0) {
        QCOMPARE(got.low, want.low);
        QCOMPARE(got.high, want.high);
    }
}

// A unit change starts a series while the one before keeps less; the count counts every reading.
void TestTrend::unitsSplitWhileCompacting()
{
    Limits limits;
    limits.recent = 100;
    // At most four series are kept; the closed ones shrink to 10 readings kept as taken and 8
    // buckets.
    limits.series = 4;
    limits.closedRecent = 10;
    limits.closedBuckets = 8;
    Trend t(limits);
    const QStringList units = {"V", "mV", "V", "A", "mA", "V"};
    qint64 ms = 1'800'000'000'000, taken = 0;
    std::vector<std::pair<double, double>> extremes;
    for (int u = 0; u < units.size(); ++u) {
        double low = 1e300, high = -1e300;
        for (int i = 0; i < 3000; ++i, ms += 7) {
            const bool err = i % 500 == 250;
            // Rounded to one decimal so the text written reads back as v; the u * 1000 offset
            // keeps each unit's values apart.
            const double v = std::round(std::sin(i / 100.0 + u) * 1000) / 10 + u * 1000;
            const bool started = t.add(ms, err ? QStringLiteral("ERR") : QString::number(v, 'f', 1),
                                       err ? QString() : units[u]);
            // Index 0 is never an ERR (ERRs fall at i % 500 == 250), so each unit's first reading
            // starts a series, except the very first unit.
            QCOMPARE(started, i == 0 && u > 0);
            ++taken;
            if (!err) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        extremes.emplace_back(low, high);
    }
    QCOMPARE(t.count(), taken);
    // Six units were fed but only the last four series remain, those for units[2] to units[5].
    QCOMPARE(t.series().size(), std::size_t(4)); // the first two let go
    for (int s = 0; s < 4; ++s) {
        const trend::Series &series = t.series()[std::size_t(s)];
        QCOMPARE(series.unit, units[s + 2]);
        // Each count is 3000, including that unit's six ERRs.
        QCOMPARE(series.count, qint64(3000));
        if (s < 3) { // closed
            // Capacity is checked so that shrinking a closed series must release memory, not just
            // drop readings.
            QVERIFY(series.recentTimes.capacity() <= 10);
            QVERIFY(series.older.bucketCount() <= 8);
        }
        const trend::Decimated d = trend::decimate(series, series.firstMs, series.lastMs, 300);
        // Even shrunk, each series still shows the exact extremes of its unit's values.
        QCOMPARE(d.low, extremes[std::size_t(s + 2)].first);
        QCOMPARE(d.high, extremes[std::size_t(s + 2)].second);
    }
    QCOMPARE(t.current()->unit, QStringLiteral("V"));
    QCOMPARE(t.lastUnit(), QStringLiteral("V"));
    // The loop advanced ms once more after the last reading.
    QCOMPARE(t.lastMs(), ms - 7);
}

void TestTrend::gapInsideACompactedBucket_data()
{
    // Readings at ms from the run's start; all of them end up in the compacted part's first bucket.
    QTest::addColumn<Readings>("readings");
    // Whether the line must break at the bucket holding these readings.
    QTest::addColumn<bool>("broken");
    QTest::newRow("ERR between readings of one millisecond")
        << Readings{{0, "1"}, {0, "ERR"}, {0, "2"}, {3, "3"}} << true;
    QTest::newRow("ERR after the last reading of its millisecond")
        << Readings{{0, "1"}, {1, "2"}, {1, "ERR"}, {3, "3"}} << true;
    QTest::newRow("ERR alone in its millisecond") << Readings{{0, "1"}, {1, "ERR"}, {3, "3"}} << true;
    QTest::newRow("ERR before the first reading of its millisecond")
        << Readings{{0, "1"}, {2, "ERR"}, {2, "2"}, {3, "3"}} << true;
    QTest::newRow("ERR in the later half") << Readings{{0, "1"}, {2, "2"}, {2, "ERR"}, {3, "3"}} << true;
    QTest::newRow("no ERR") << Readings{{0, "1"}, {1, "2"}, {3, "3"}} << false;
}

// Where in a compacted bucket an ERR fell is not kept, but that one fell is:
// the line breaks at the bucket, never joins across it.
void TestTrend::gapInsideACompactedBucket()
{
    QFETCH(Readings, readings);
    QFETCH(bool, broken);
    Limits limits;
    // One reading kept as taken and levels of two buckets push readings into compacted buckets
    // after a few more are added.
    limits.recent = 1;
    limits.levelCap = 2;
    limits.levels = 3;
    Trend t(limits);
    const qint64 start = 1'800'000'000'000;
    for (const auto &[ms, value] : readings)
        t.add(start + ms, value, value == QLatin1String("ERR") ? QString() : QStringLiteral("V"));
    // Later readings, rising, push those into wider buckets.
    for (qint64 ms = 4; ms < 64; ++ms)
        t.add(start + ms, QString::number(ms), QStringLiteral("V"));
    const trend::Series &series = *t.current();
    QCOMPARE(series.firstMs, start);
    trend::Bucket first;
    // Finds the bucket that starts at the run's first reading.
    series.older.forEach([&](const trend::Bucket &bucket, qint64) {
        if (bucket.any && bucket.firstMs == start)
            first = bucket;
    });
    // The bucket must reach at least ms 3, so all the readings of the row are in it.
    QVERIFY2(first.any && first.lastMs >= start + 3, "the readings share one compacted bucket");

    // One column a millisecond over the bucket.
    const qint64 span = first.lastMs - start;
    // span + 1 columns over span ms is one column per millisecond.
    const trend::Decimated d = trend::decimate(series, start, first.lastMs, int(span) + 1);
    QVERIFY(d.columns.front().any);
    int later = 0;
    for (std::size_t c = 1; c < d.columns.size(); ++c) {
        if (!d.columns[c].any)
            continue;
        ++later;
        // Every later column with data must be broken exactly when an ERR fell in the bucket,
        // wherever in it that was.
        QVERIFY2(d.columns[c].joined != broken, qPrintable(QStringLiteral("column %1").arg(c)));
    }
    QVERIFY(later > 0);
}

void TestTrend::valueTicks_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QList<double>>("ticks");
    QTest::addColumn<int>("decimals");
    // A step of 2 gives six ticks; the decimals are how many the step needs, here 0.
    QTest::newRow("0..10") << 0.0 << 10.0 << QList<double>{0, 2, 4, 6, 8, 10} << 0;
    QTest::newRow("readings") << 12.3 << 12.41 << QList<double>{12.30, 12.32, 12.34, 12.36, 12.38, 12.40} << 2;
    // The first multiple of 0.2 at or above -0.7 is -0.6, and 0.4 is past 0.35, giving five ticks.
    QTest::newRow("across zero") << -0.7 << 0.35 << QList<double>{-0.6, -0.4, -0.2, 0, 0.2} << 1;
    QTest::newRow("small") << 0.0011 << 0.0012 << QList<double>{0.00110, 0.00112, 0.00114, 0.00116, 0.00118, 0.00120} << 5;
    QTest::newRow("large") << 0.0 << 4.0e6 << QList<double>{0, 1e6, 2e6, 3e6, 4e6} << 0;
    // A range of zero width yields no ticks at all.
    QTest::newRow("flat") << 3.0 << 3.0 << QList<double>{} << 0;
}

void TestTrend::valueTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QList<double>, ticks);
    QFETCH(int, decimals);
    // The tick count asked for is 6 in every row.
    const std::vector<double> got = trend::valueTicks(low, high, 6);
    QCOMPARE(int(got.size()), ticks.size());
    for (int i = 0; i < ticks.size(); ++i)
        QVERIFY2(qFuzzyCompare(1 + got[i], 1 + ticks[i]), qPrintable(QString::number(got[i])));
    QCOMPARE(trend::tickDecimals(got), decimals);
}

void TestTrend::timeStep()
{
    // A 10 s span over 6 divisions gives 2000 ms; 600 s gives 120000 ms.
    QCOMPARE(trend::timeStepMs(0, 10000, 6), qint64(2000));
    QCOMPARE(trend::timeStepMs(0, 600000, 6), qint64(120000));
    // A span of zero still yields a step of 1000 ms rather than zero.
    QCOMPARE(trend::timeStepMs(0, 0, 6), qint64(1000));
    // Thirty days over 6 divisions gives a step of six days.
    QCOMPARE(trend::timeStepMs(0, 30LL * 86400000, 6), qint64(6LL * 86400000));
}

// Runs all the slots with a QCoreApplication and no GUI; the moc output is included here because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTrend)
#include "tst_trend.moc"
