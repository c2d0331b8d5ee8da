#include "bench/TrendDrawing.h"

#include "bench/Figures.h"
#include "bench/Groups.h"
#include "trend/TrendPlot.h"
#include "trend/core/Trend.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <utility>
#include <vector>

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
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    const QPalette palette;
    Figure drawn(QStringLiteral("Trend, 40,000 points drawn"), QStringLiteral("ms"));
    Figure reduced(QStringLiteral("  of it reducing to columns"), QStringLiteral("ms"));
    for (int i = -1; i < runs; ++i) { // the first run, unmeasured, loads the fonts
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
    taken.report();
    const bool met = drawn.report(QStringLiteral("<= 10 ms"), drawn.median() <= 10);
    reduced.report();
    return met;
}

namespace {
const bool registered = registerGroup({25, QStringLiteral("trend"), QStringLiteral("the trend window's drawing"),
                                       [](const BenchOptions &options) { return measureTrendDrawing(options.runsOr(15)); }});
}
