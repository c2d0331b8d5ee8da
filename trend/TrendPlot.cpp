#include "trend/TrendPlot.h"

#include "trend/core/Trend.h"

#include <QDateTime>
#include <QPainter>

namespace {
const QColor LineColour(0x20, 0x70, 0xd0);
constexpr int MaxValueTicks = 8;
constexpr int Pad = 6;

QString timeLabel(qint64 ms, qint64 stepMs)
{
    const QTime time = QDateTime::fromMSecsSinceEpoch(ms).time();
    return time.toString(stepMs % 60000 == 0 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
}
} // namespace

TrendPlot::TrendPlot(const trend::Trend &trend, QWidget *parent) : QWidget(parent), m_trend(trend)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 140);
}

void TrendPlot::setSpanMinutes(int minutes)
{
    m_spanMinutes = minutes;
    update();
}

QSize TrendPlot::sizeHint() const
{
    return {560, 300};
}

std::pair<qint64, qint64> trendSpan(const trend::Series &series, int spanMinutes)
{
    if (series.empty())
        return {0, 0};
    const qint64 last = series.lastMs;
    const qint64 first = spanMinutes > 0 ? last - qint64(spanMinutes) * 60000 : series.firstMs;
    // A run of a moment still spreads over a second.
    return {first, std::max(last, first + 1000)};
}

void TrendPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const trend::Series *series = m_trend.current();
    const auto [from, to] = series ? trendSpan(*series, m_spanMinutes) : std::pair<qint64, qint64>{0, 0};
    drawTrend(painter, rect(), series, from, to, palette());
}

void drawTrend(QPainter &painter, const QRect &rect, const trend::Series *series, qint64 fromMs, qint64 toMs,
               const QPalette &palette)
{
    painter.fillRect(rect, palette.color(QPalette::Base));
    painter.setPen(palette.color(QPalette::Text));
    const QFontMetrics metrics = painter.fontMetrics();
    if (!series || series->empty()) {
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("No readings yet."));
        return;
    }

    // The width of the value labels decides where the plot starts; it needs the value range,
    // which needs the plot's width: a first guess of the width is close enough.
    const int lineHeight = metrics.height();
    QRect plot = rect.adjusted(Pad + metrics.horizontalAdvance(QStringLiteral("-0000.000")), lineHeight + Pad,
                               -Pad - metrics.horizontalAdvance(QStringLiteral("00:00")) / 2,
                               -(lineHeight + Pad));
    trend::Decimated d = trend::decimate(*series, fromMs, toMs, std::max(1, plot.width()));
    double low = d.low, high = d.high;
    if (!(high > low)) {
        const double half = std::max(std::abs(low) * 0.01, 0.001);
        low -= half;
        high += half;
    } else {
        const double margin = (high - low) * 0.05;
        low -= margin;
        high += margin;
    }
    const std::vector<double> ticks = trend::valueTicks(low, high, MaxValueTicks);
    const int decimals = trend::tickDecimals(ticks);
    int labelWidth = 0;
    for (double tick : ticks)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::number(tick, 'f', decimals)));
    const int left = rect.left() + Pad + labelWidth + Pad;
    if (left != plot.left()) {
        plot.setLeft(left);
        d = trend::decimate(*series, fromMs, toMs, std::max(1, plot.width()));
    }

    const auto yOf = [&](double value) { return plot.bottom() - (value - low) / (high - low) * plot.height(); };
    const QColor grid = palette.color(QPalette::Mid);

    // Value axis: the unit above it, grid lines at the ticks.
    painter.drawText(QRect(rect.left() + Pad, rect.top(), rect.width(), lineHeight + Pad / 2),
                     Qt::AlignLeft | Qt::AlignBottom, series->unit);
    for (double tick : ticks) {
        const int y = int(yOf(tick) + 0.5);
        painter.setPen(grid);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(palette.color(QPalette::Text));
        painter.drawText(QRect(rect.left(), y - lineHeight / 2, left - Pad - rect.left(), lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(tick, 'f', decimals));
    }
    // Time axis.
    const qint64 step = trend::timeStepMs(fromMs, toMs, std::max(2, plot.width() / 80));
    const double xScale = double(std::max(1, plot.width() - 1)) / double(std::max<qint64>(toMs - fromMs, 1));
    const qint64 offset = QDateTime::fromMSecsSinceEpoch(fromMs).offsetFromUtc() * 1000LL;
    for (qint64 t = ((fromMs + offset + step - 1) / step) * step - offset; t <= toMs; t += step) {
        const int x = plot.left() + int(double(t - fromMs) * xScale + 0.5);
        painter.setPen(grid);
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(palette.color(QPalette::Text));
        painter.drawText(QRect(x - 50, plot.bottom() + Pad / 2, 100, lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                         timeLabel(t, step));
    }
    painter.drawRect(plot.adjusted(0, 0, -1, -1));

    // The line: a vertical stroke over each column's range, joined to the column before
    // unless a gap lies between them; a lone reading is a short dash.
    std::vector<bool> joinedAfter(d.columns.size(), false);
    bool next = false;
    for (std::size_t c = d.columns.size(); c-- > 0;) {
        joinedAfter[c] = next;
        if (d.columns[c].any)
            next = d.columns[c].joined;
    }
    std::vector<QLineF> lines;
    lines.reserve(d.columns.size() * 2);
    double lastX = 0, lastY = 0;
    for (std::size_t c = 0; c < d.columns.size(); ++c) {
        const trend::Column &column = d.columns[c];
        if (!column.any)
            continue;
        const double x = plot.left() + double(c) + 0.5;
        if (column.joined)
            lines.emplace_back(lastX, lastY, x, yOf(column.first));
        if (column.min != column.max)
            lines.emplace_back(x, yOf(column.min), x, yOf(column.max));
        else if (!column.joined && !joinedAfter[c])
            lines.emplace_back(x - 1.5, yOf(column.min), x + 1.5, yOf(column.min));
        lastX = x;
        lastY = yOf(column.last);
    }
    painter.save();
    painter.setClipRect(plot);
    painter.setPen(QPen(LineColour, 1.5));
    painter.drawLines(lines.data(), int(lines.size()));
    painter.restore();
}
