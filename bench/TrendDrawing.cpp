#include "bench/TrendDrawing.h"

#include "bench/BenchInteraction.h"
#include "bench/Figures.h"
#include "bench/Groups.h"
#include "trend/TrendPlot.h"
#include "trend/TrendWindow.h"
#include "trend/core/Trend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Draws the span into an 800 x 400 picture, runs times after one unmeasured
// run that loads the fonts; reports the drawing and the reduction to columns
// within it. False when the span had nothing to draw.
bool measureSpanDrawing(const trend::Series &series, qint64 from, qint64 to, int runs, const QString &name,
                        bool &met)
{
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    const QPalette palette;
    Figure drawn(name, QStringLiteral("ms"));
    Figure reduced(QStringLiteral("  of it reducing to columns"), QStringLiteral("ms"));
    for (int i = -1; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        {
            QPainter painter(&image);
            drawTrend(painter, image.rect(), &series, from, to, palette);
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        const trend::Decimated d = trend::decimate(series, from, to, image.width());
        const double reduceMs = double(clock.nsecsElapsed()) / 1e6;
        if (!d.any)
            return false;
        if (i >= 0) {
            drawn.add(ms);
            reduced.add(reduceMs);
        }
    }
    met &= drawn.report(QStringLiteral("<= 10 ms"), drawn.median() <= 10);
    reduced.report();
    return true;
}


// Ten minutes at 4,388 readings a second, nearly all of them compacted: all of
// the run drawn, and its last minute.
bool measureLongRun(int runs)
{
    constexpr int Points = 4388 * 600;
    // As the 40,000 readings: a slow swing (here over minutes) with noise, in hundredths.
    std::vector<QString> written;
    for (int hundredths = -1100; hundredths <= 1100; ++hundredths)
        written.push_back(QString::number(hundredths / 100.0, 'f', 3));
    trend::Trend run;
    for (int r = 0; r < Points; ++r) {
        const bool err = r % 997 == 0;
        const int hundredths = int(std::lround(1000 * std::sin(r / 40000.0))) + int(qint64(r) * 7919 % 100);
        run.add(1'800'000'000'000 + qint64(r) * 1000 / 4388,
                err ? QStringLiteral("ERR") : written[std::size_t(hundredths + 1100)],
                err ? QString() : QStringLiteral("V     "));
    }
    const trend::Series &series = *run.current();
    bool met = true;
    for (int minutes : {0, 1}) {
        const auto [from, to] = trendSpan(series, minutes);
        if (!measureSpanDrawing(series, from, to, runs,
                                minutes == 0 ? QStringLiteral("Trend, 10 min at 4388/s, all drawn")
                                             : QStringLiteral("Trend, 10 min at 4388/s, last min drawn"),
                                met))
            return false;
    }
    return met;
}

} // namespace

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The shown window's plot drawings a second while readings come 4,388 a
// second, for a second, on the real clock: what a screen is asked to show.
bool measureRedrawPace(int runs)
{
    Figure drawings(QStringLiteral("Trend drawings a second at 4388/s"), QStringLiteral("/s"));
    for (int run = 0; run < runs; ++run) {
        BenchInteraction ui;
        TrendWindow window(ui);
        window.resize(800, 500);
        window.show();
        QCoreApplication::processEvents();
        PaintCounter counter;
        window.plot->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        qint64 due = 0;
        for (int reading = 0; clock.elapsed() < 1000;) {
            if (clock.nsecsElapsed() >= due) {
                window.addReading(1'800'000'000'000 + reading, QString::number(reading % 100), QStringLiteral("V"));
                ++reading;
                due += 1'000'000'000 / 4388;
            }
            QCoreApplication::processEvents();
        }
        drawings.add(counter.paints * 1000.0 / double(clock.elapsed()));
    }
    // One more than the refresh period allows: the first may fall at the start.
    const double most = 1000.0 / TrendWindow::RefreshMs + 1;
    return drawings.report(QStringLiteral("<= %1 /s").arg(most), drawings.median() <= most);
}

} // namespace

bool measureTrendDrawing(int runs)
{
    constexpr int Points = 40000;
    // Readings 45 a second, a slow swing with noise and an ERR now and then, as entered.
    std::vector<std::pair<QString, QString>> readings;
    for (int i = 0; i < Points; ++i) {
        const double value = 10 * std::sin(i / 700.0) + (i * 7919 % 100) / 100.0;
        const bool err = i % 997 == 0;
        readings.emplace_back(err ? QStringLiteral("ERR") : QString::number(value, 'f', 3),
                              err ? QString() : QStringLiteral("V     "));
    }
    // Taking the readings in must stay far below the time reception spends on each.
    Figure taken(QStringLiteral("Trend, 40,000 readings taken in"), QStringLiteral("ms"));
    trend::Trend run;
    for (int i = 0; i < runs; ++i) {
        trend::Trend fresh;
        QElapsedTimer clock;
        clock.start();
        for (int r = 0; r < Points; ++r)
            fresh.add(1'800'000'000'000 + qint64(r) * 22, readings[r].first, readings[r].second);
        taken.add(double(clock.nsecsElapsed()) / 1e6);
        run = std::move(fresh);
    }
    const trend::Series &series = *run.current();
    const auto [from, to] = trendSpan(series, 0);
    taken.report();
    bool met = true;
    if (!measureSpanDrawing(series, from, to, runs, QStringLiteral("Trend, 40,000 points drawn"), met))
        return false;
    met &= measureLongRun(runs);
    met &= measureRedrawPace(std::min(runs, 3));
    return met;
}

namespace {
const bool registered = registerGroup({25, QStringLiteral("trend"), QStringLiteral("the trend window's drawing"),
                                       [](const BenchOptions &options) { return measureTrendDrawing(options.runsOr(15)); }});
}
