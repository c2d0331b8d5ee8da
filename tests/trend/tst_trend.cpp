#include "trend/core/Trend.h"

#include <QTest>

using trend::Trend;

class TestTrend : public QObject {
    Q_OBJECT
private slots:
    void valuesAndGaps();
    void unitChangeStartsSeries();
    void timesNeverGoBack();
    void decimateKeepsExtremesAndBreaksAtGaps();
    void decimateMatchesEveryPoint();
    void decimateWindow();
    void valueTicks_data();
    void valueTicks();
    void timeStep();
};

static QList<double> valuesOf(const trend::Series &series)
{
    return QList<double>(series.values.begin(), series.values.end());
}

void TestTrend::valuesAndGaps()
{
    Trend t;
    const QStringList written = {"+12.345", "ERR", "+12,500", "-0.001", "  1.5e3", "OVER  ", "", "+1.2.3"};
    for (int i = 0; i < written.size(); ++i)
        t.add(1000 + i, written[i], written[i] == QLatin1String("ERR") ? QString() : QStringLiteral("V     "));
    QCOMPARE(t.series().size(), std::size_t(1));
    const QList<double> values = valuesOf(*t.current());
    QCOMPARE(values.size(), written.size());
    const QList<double> numbers = {12.345, 0, 12.5, -0.001, 1500, 0, 0, 0};
    const QList<bool> gaps = {false, true, false, false, false, true, true, true};
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(std::isnan(values[i]), gaps[i]);
        if (!gaps[i])
            QCOMPARE(values[i], numbers[i]);
    }
    QCOMPARE(t.current()->unit, QStringLiteral("V"));
    QCOMPARE(t.lastValue(), QStringLiteral("+1.2.3"));
    QCOMPARE(t.count(), qint64(written.size()));
}

void TestTrend::unitChangeStartsSeries()
{
    Trend t;
    QCOMPARE(t.current(), nullptr);
    QVERIFY(!t.add(1, "ERR", QString())); // before any reading: no unit yet
    QVERIFY(!t.add(2, "+1.000", "V     "));
    QVERIFY(!t.add(3, "ERR", QString()));
    QVERIFY(!t.add(4, "+2.000", "V"));
    QVERIFY(t.add(5, "+3.000", "mV    "));
    QVERIFY(!t.add(6, "ERR", QString()));
    QVERIFY(t.add(7, "+4.000", "V     "));
    QCOMPARE(t.series().size(), std::size_t(3));
    QCOMPARE(t.series()[0].unit, QStringLiteral("V"));
    QCOMPARE(t.series()[0].values.size(), std::size_t(4));
    QCOMPARE(t.series()[1].unit, QStringLiteral("mV"));
    QCOMPARE(t.series()[1].values.size(), std::size_t(2));
    QCOMPARE(t.current()->times, (std::vector<qint64>{7}));
    QCOMPARE(t.lastUnit(), QStringLiteral("V"));
}

void TestTrend::timesNeverGoBack()
{
    Trend t;
    for (qint64 ms : {1000, 2000, 1500, 2500})
        t.add(ms, "+1.000", "V");
    QCOMPARE(t.current()->times, (std::vector<qint64>{1000, 2000, 2000, 2500}));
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
    const trend::Decimated d = trend::decimate(*t.current(), 0, 9, 10);
    QCOMPARE(d.columns.size(), std::size_t(10));
    QVERIFY(d.any);
    QCOMPARE(d.low, -1.0);
    QCOMPARE(d.high, 7.0);
    const trend::Column &c0 = d.columns[0];
    QVERIFY(c0.any && !c0.joined);
    QCOMPARE((QList<double>{c0.min, c0.max, c0.first, c0.last}), (QList<double>{1, 5, 1, 3}));
    QVERIFY(d.columns[1].joined);
    QVERIFY(!d.columns[2].any);
    QVERIFY(!d.columns[3].joined); // an ERR lies between column 1 and column 3
    const trend::Column &c4 = d.columns[4];
    QCOMPARE((QList<double>{c4.min, c4.max, c4.first, c4.last}), (QList<double>{-1, 7, -1, 7}));
    QVERIFY(c4.joined);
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
        t.add(i * 3, QString::number(v, 'f', 3), "V");
    }
    const int width = 613;
    const qint64 from = 0, to = 39999 * 3;
    const trend::Decimated d = trend::decimate(*t.current(), from, to, width);
    std::vector<double> lo(width, 1e300), hi(width, -1e300);
    for (const auto &[ms, v] : points) {
        const int c = int(double(ms - from) * (width - 1) / double(to - from) + 0.5);
        const double written = QString::number(v, 'f', 3).toDouble();
        lo[c] = std::min(lo[c], written);
        hi[c] = std::max(hi[c], written);
    }
    for (int c = 0; c < width; ++c) {
        QVERIFY(d.columns[c].any);
        QCOMPARE(d.columns[c].min, lo[c]);
        QCOMPARE(d.columns[c].max, hi[c]);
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
    QVERIFY(trend::decimate(*t.current(), 0, 1000, 0).columns.empty());
}

void TestTrend::valueTicks_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QList<double>>("ticks");
    QTest::addColumn<int>("decimals");
    QTest::newRow("0..10") << 0.0 << 10.0 << QList<double>{0, 2, 4, 6, 8, 10} << 0;
    QTest::newRow("readings") << 12.3 << 12.41 << QList<double>{12.30, 12.32, 12.34, 12.36, 12.38, 12.40} << 2;
    QTest::newRow("across zero") << -0.7 << 0.35 << QList<double>{-0.6, -0.4, -0.2, 0, 0.2} << 1;
    QTest::newRow("small") << 0.0011 << 0.0012 << QList<double>{0.00110, 0.00112, 0.00114, 0.00116, 0.00118, 0.00120} << 5;
    QTest::newRow("large") << 0.0 << 4.0e6 << QList<double>{0, 1e6, 2e6, 3e6, 4e6} << 0;
    QTest::newRow("flat") << 3.0 << 3.0 << QList<double>{} << 0;
}

void TestTrend::valueTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QList<double>, ticks);
    QFETCH(int, decimals);
    const std::vector<double> got = trend::valueTicks(low, high, 6);
    QCOMPARE(int(got.size()), ticks.size());
    for (int i = 0; i < ticks.size(); ++i)
        QVERIFY2(qFuzzyCompare(1 + got[i], 1 + ticks[i]), qPrintable(QString::number(got[i])));
    QCOMPARE(trend::tickDecimals(got), decimals);
}

void TestTrend::timeStep()
{
    QCOMPARE(trend::timeStepMs(0, 10000, 6), qint64(2000));
    QCOMPARE(trend::timeStepMs(0, 600000, 6), qint64(120000));
    QCOMPARE(trend::timeStepMs(0, 0, 6), qint64(1000));
    QCOMPARE(trend::timeStepMs(0, 30LL * 86400000, 6), qint64(6LL * 86400000));
}

QTEST_GUILESS_MAIN(TestTrend)
#include "tst_trend.moc"
