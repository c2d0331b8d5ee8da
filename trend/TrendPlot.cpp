/*
 * Draws a run's readings against time and turns pointer moves into view changes. paintEvent asks
 * the shared TrendView for a time window over the run's span, lets drawTrend paint the axes and
 * the chosen series, then overlays the other series, unit-change markers and the pointer readout.
 * drawTrend returns a PlotLayout, kept in m_layout. The wheel, drag and readout code use that
 * layout to map pixels to times, so they act on the geometry of the last paint. Zoom and pan go
 * through TrendView with the run span, then viewChanged is emitted.
 */
#include "trend/TrendPlot.h"

#include "trend/core/Trend.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr int MaxValueTicks = 8;
// Gap in pixels between the widget edge, the labels and the plot frame, and the readout box's
// inner margin.
constexpr int Pad = 6;
// One notch of the wheel narrows the window to this share of it.
constexpr double ZoomPerNotch = 0.8;

// Steps of whole minutes drop the seconds: a 300000 ms step gives "14:05", a 15000 ms step
// "14:05:15". The times are local, from QDateTime.
QString timeLabel(qint64 ms, qint64 stepMs)
{
    const QTime time = QDateTime::fromMSecsSinceEpoch(ms).time();
    return time.toString(stepMs % 60000 == 0 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
}

// The values' range with a margin, or around a lone value.
std::pair<double, double> paddedRange(double low, double high)
{
    // The negated test also catches equal values and NaN bounds. With low = high = 20, half is 0.2
    // and the range is 19.8 to 20.2; at 0 the floor of 0.001 keeps the range from collapsing.
    // Otherwise 5% goes on each side: 10 to 30 becomes 9 to 31.
    if (!(high > low)) {
        const double half = std::max(std::abs(low) * 0.01, 0.001);
        return {low - half, high + half};
    }
    const double margin = (high - low) * 0.05;
    return {low - margin, high + margin};
}

// The line: a vertical stroke over each column's range, joined to the column before
// unless a gap lies between them; a lone reading is a short dash.
void drawColumns(QPainter &painter, const QRect &plot, const trend::Decimated &d, double low, double high,
                 const QPen &pen)
{
    // Linear map from value to pixel row, with low on the plot's bottom row and higher values
    // higher up.
    const auto yOf = [&](double value) { return plot.bottom() - (value - low) / (high - low) * plot.height(); };
    // Scanned right to left, so each column learns whether the next column with readings will draw
    // a joining stroke back to it. Empty columns pass the flag through. A flat column needs this
    // to know whether it is truly alone.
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
        // Column c is the plot's pixel column c; the 0.5 centres the strokes on the pixel.
        const double x = plot.left() + double(c) + 0.5;
        // The joining stroke runs from the previous drawn column's last value to this column's
        // first, so the line keeps the order the readings came in.
        if (column.joined)
            lines.emplace_back(lastX, lastY, x, yOf(column.first));
        // A column with a spread draws its range. A flat one that is joined on either side already
        // shows as the end of a joining stroke, so it gets the 3-pixel dash only when nothing
        // joins it.
        if (column.min != column.max)
            lines.emplace_back(x, yOf(column.min), x, yOf(column.max));
        else if (!column.joined && !joinedAfter[c])
            lines.emplace_back(x - 1.5, yOf(column.min), x + 1.5, yOf(column.min));
        lastX = x;
        lastY = yOf(column.last);
    }
    // save and restore keep the clip and pen from reaching the labels drawn afterwards.
    painter.save();
    painter.setClipRect(plot);
    painter.setPen(pen);
    painter.drawLines(lines.data(), int(lines.size()));
    painter.restore();
}

bool overlaps(const trend::Series &series, qint64 fromMs, qint64 toMs)
{
    // Inclusive at both ends: a series that ends exactly at fromMs still counts as in view.
    return !series.empty() && series.firstMs <= toMs && series.lastMs >= fromMs;
}

// The series whose part of the run holds ms: the last one begun by then.
const trend::Series *seriesAt(const std::vector<trend::Series> &all, qint64 ms)
{
    // Searching from the newest series, empty ones are skipped. A time before every start falls
    // back to the first series, and only an empty list gives nullptr.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!it->empty() && it->firstMs <= ms)
            return &*it;
    return all.empty() ? nullptr : &all.front();
}
} // namespace

qint64 PlotLayout::timeAt(double x) const
{
    // The plot's first and last pixel columns map to fromMs and toMs, so width − 1 steps span the
    // window. With a 101-pixel plot over 0 to 100000 ms, each step is 1000 ms, and x = left + 50
    // gives 50000. The max(1, …) guards a plot one pixel wide or less.
    const double perPixel = double(toMs - fromMs) / double(std::max(1, plot.width() - 1));
    return fromMs + qint64(std::llround((x - plot.left()) * perPixel));
}

double PlotLayout::xOf(qint64 ms) const
{
    // Inverse of timeAt. A window of zero length counts as 1 ms, so the division stays finite.
    return plot.left() + double(ms - fromMs) * double(std::max(1, plot.width() - 1))
                             / double(std::max<qint64>(toMs - fromMs, 1));
}

TrendPlot::TrendPlot(const trend::Trend &trend, trend::TrendView &view, QWidget *parent)
    : QWidget(parent), m_trend(trend), m_view(view)
{
    // drawTrend fills the whole rect with Base first, so Qt need not clear the background. Mouse
    // tracking delivers moves without a pressed button, which the readout needs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(240, 140);
}

QSize TrendPlot::sizeHint() const
{
    return {560, 300};
}

std::pair<qint64, qint64> TrendPlot::runSpan() const
{
    const auto &all = m_trend.series();
    qint64 first = 0, last = 0;
    bool any = false;
    for (const trend::Series &series : all) {
        if (series.empty())
            continue;
        // The any flag lets the first non-empty series seed both ends instead of the starting
        // zeros. With no readings, both ends stay 0.
        first = any ? std::min(first, series.firstMs) : series.firstMs;
        last = any ? std::max(last, series.lastMs) : series.lastMs;
        any = true;
    }
    return {first, last};
}

trend::TimeWindow TrendPlot::window() const
{
    const auto [first, last] = runSpan();
    // TrendView turns the run's span into the window shown; the widget keeps no window of its own.
    return m_view.window(first, last);
}

std::pair<qint64, qint64> trendSpan(const trend::Series &series, int spanMinutes)
{
    if (series.empty())
        return {0, 0};
    const qint64 last = series.lastMs;
    // With spanMinutes 5 and last at 1,000,000 ms, first is 700,000, even if the series starts
    // later. With spanMinutes 0, the series' own start is used; a single reading gives first =
    // last, which is widened to last + 1000.
    const qint64 first = spanMinutes > 0 ? last - qint64(spanMinutes) * 60000 : series.firstMs;
    // A run of a moment still spreads over a second.
    return {first, std::max(last, first + 1000)};
}

void TrendPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto &all = m_trend.series();
    const trend::TimeWindow w = window();
    // The value axis belongs to the latest unit in view.
    const trend::Series *main = m_trend.current();
    // The newest series overlapping the window gets the axis. With none in view, the trend's
    // current series is kept, and drawTrend shows its placeholder if that is null or empty.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (overlaps(*it, w.fromMs, w.toMs)) {
            main = &*it;
            break;
        }
    }
    // m_layout is stored here and read by readoutAt and the mouse handlers, so they map pixels
    // with the geometry of this paint.
    m_layout = drawTrend(painter, rect(), main, w.fromMs, w.toMs, palette(),
                         main ? m_view.fixedRange(main->unit) : std::nullopt);
    if (m_layout.plot.isEmpty()) {
        m_readout.clear();
        return;
    }
    const QRect &plot = m_layout.plot;
    const QColor grey = EarlierColour;
    const QFontMetrics metrics = painter.fontMetrics();

    // Other units in view: grey, each over its own values, named where it starts.
    for (const trend::Series &series : all) {
        if (&series == main || !overlaps(series, w.fromMs, w.toMs))
            continue;
        // Decimated to one column per plot pixel, as drawColumns lays them out, and scaled to its
        // own padded range rather than to the main axis.
        const trend::Decimated d = trend::decimate(series, w.fromMs, w.toMs, std::max(1, plot.width()));
        if (!d.any)
            continue;
        const auto [low, high] = paddedRange(d.low, d.high);
        drawColumns(painter, plot, d, low, high, QPen(grey, 1.5));
        const QString scale = QStringLiteral("%1 (own scale: %2 to %3)")
                                  .arg(series.unit, QString::number(d.low), QString::number(d.high));
        // The label starts 4 pixels right of where the series begins, or right of the plot's left
        // edge if the series began before the window.
        const int x = int(std::max<double>(plot.left(), m_layout.xOf(series.firstMs))) + 4;
        painter.setPen(grey);
        painter.drawText(QRect(x, plot.bottom() - metrics.height() - 2, plot.right() - x, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, scale);
    }
    // A marker where the unit changed.
    for (std::size_t i = 1; i < all.size(); ++i) {
        // The loop starts at 1 because series 0 has no predecessor. A marker is drawn only where
        // series i's first reading lies inside the window.
        const qint64 at = all[i].firstMs;
        if (all[i].empty() || at < w.fromMs || at > w.toMs)
            continue;
        const int x = int(m_layout.xOf(at) + 0.5);
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DashLine));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.drawText(QRect(x + 3, plot.top() + 2, plot.right() - x, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1 \u2192 %2").arg(all[i - 1].unit, all[i].unit));
    }
    // The pointer's readout, kept current while the view follows the readings.
    if (m_pointer && plot.contains(m_pointer->toPoint())) {
        // Recomputed on each paint, so that when the window moves under a still pointer the text
        // follows the newest data; readout() returns this string.
        m_readout = readoutAt(m_pointer->x());
        const int x = int(m_pointer->x());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        const int width = metrics.horizontalAdvance(m_readout) + 2 * Pad;
        QRect box(x + Pad, plot.top() + metrics.height() + 4, width, metrics.height() + 4);
        // The box sits right of the pointer and flips to its left when it would run past the
        // plot's right edge.
        if (box.right() > plot.right())
            box.moveRight(x - Pad);
        painter.fillRect(box, palette().color(QPalette::ToolTipBase));
        painter.setPen(palette().color(QPalette::ToolTipText));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(box, Qt::AlignCenter, m_readout);
    } else {
        m_readout.clear();
    }
}

QString TrendPlot::readoutAt(double x) const
{
    const qint64 at = m_layout.timeAt(x);
    const QString time = QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("HH:mm:ss"));
    const trend::Series *series = seriesAt(m_trend.series(), at);
    // What lies under the pointer's pixel column; zoomed in further than the readings lie apart,
    // the nearest within a few columns.
    const double perPixel = double(m_layout.timeAt(x + 100) - m_layout.timeAt(x)) / 100;
    // Doubles the searched width from 1 to 64 pixel columns, 7 tries, until a reading lies within
    // ±half. At 500 ms per pixel, the tries cover ±250 ms up to ±16000 ms. Decimating into one
    // column gives the minimum and maximum within that span.
    for (double columns = 1; series && columns <= 64; columns *= 2) {
        const qint64 half = qint64(perPixel * columns / 2);
        const trend::Decimated d = trend::decimate(*series, at - half, at + half, 1);
        if (d.any) {
            const QString value = d.low == d.high ? QString::number(d.low)
                                                  : QStringLiteral("%1 to %2").arg(d.low).arg(d.high);
            // trimmed drops the trailing space when the unit is empty.
            return QStringLiteral("%1  %2 %3").arg(time, value, series->unit).trimmed();
        }
    }
    return QStringLiteral("%1  no reading").arg(time);
}

void TrendPlot::wheelEvent(QWheelEvent *event)
{
    const int notches = event->angleDelta().y();
    // angleDelta is in eighths of a degree, 120 per standard notch. An ignored event goes on to
    // the parent.
    if (notches == 0 || m_layout.plot.isEmpty()) {
        event->ignore();
        return;
    }
    const auto [first, last] = runSpan();
    // 0.8 is raised to notches/120. One notch forward (120) narrows the window to 0.8 of its
    // width, and one back (−120) widens it by 1.25. The time under the pointer goes to zoom with
    // the run span.
    m_view.zoom(std::pow(ZoomPerNotch, notches / 120.0), m_layout.timeAt(event->position().x()), first, last);
    update();
    emit viewChanged();
}

void TrendPlot::mousePressEvent(QMouseEvent *event)
{
    // A drag starts only inside the plot. m_dragX holds the last x that was turned into a pan.
    if (event->button() == Qt::LeftButton && m_layout.plot.contains(event->position().toPoint())) {
        m_dragX = event->position().x();
        setCursor(Qt::ClosedHandCursor);
    }
}

void TrendPlot::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->position();
    if (m_dragX) {
        // The readings follow the pointer: dragging to the right shows earlier ones.
        const double moved = event->position().x() - *m_dragX;
        // Going through timeAt makes a pixel worth the current window's milliseconds per pixel.
        // Moving right gives a negative delta, toward earlier times.
        const qint64 delta = m_layout.timeAt(m_layout.plot.left()) - m_layout.timeAt(m_layout.plot.left() + moved);
        if (delta != 0) {
            const auto [first, last] = runSpan();
            m_view.pan(delta, first, last);
            // m_dragX advances only when a pan happened, so moves too small to make a whole
            // millisecond add up instead of being lost.
            m_dragX = event->position().x();
            emit viewChanged();
        }
    }
    // Repaints on every move, dragging or not, so the readout line follows the pointer.
    update();
}

void TrendPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragX.reset();
        unsetCursor();
    }
}

void TrendPlot::leaveEvent(QEvent *)
{
    // With the pointer cleared, the next paint clears the readout.
    m_pointer.reset();
    update();
}

PlotLayout drawTrend(QPainter &painter, const QRect &rect, const trend::Series *series, qint64 fromMs, qint64 toMs,
                     const QPalette &palette, std::optional<trend::ValueRange> range)
{
    painter.fillRect(rect, palette.color(QPalette::Base));
    painter.setPen(palette.color(QPalette::Text));
    const QFontMetrics metrics = painter.fontMetrics();
    // Returns a layout with an empty plot, which callers read as nothing drawn.
    if (!series || series->empty()) {
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("No readings yet."));
        return {};
    }

    // The width of the value labels decides where the plot starts; it needs the value range,
    // which needs the plot's width: a first guess of the width is close enough.
    const int lineHeight = metrics.height();
    // First guess of the margins: value labels on the left, the unit line above, half a time label
    // on the right and the time labels below.
    QRect plot = rect.adjusted(Pad + metrics.horizontalAdvance(QStringLiteral("-0000.000")), lineHeight + Pad,
                               -Pad - metrics.horizontalAdvance(QStringLiteral("00:00")) / 2,
                               -(lineHeight + Pad));
    trend::Decimated d = trend::decimate(*series, fromMs, toMs, std::max(1, plot.width()));
    const std::pair<double, double> shown = range ? std::pair{range->low, range->high} : paddedRange(d.low, d.high);
    // Plain names, not a structured binding: a lambda below captures them.
    const double low = shown.first, high = shown.second;
    const std::vector<double> ticks = trend::valueTicks(low, high, MaxValueTicks);
    const int decimals = trend::tickDecimals(ticks);
    int labelWidth = 0;
    for (double tick : ticks)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::number(tick, 'f', decimals)));
    const int left = rect.left() + Pad + labelWidth + Pad;
    // The series is decimated again only if the labels' width moves the left edge, so the columns
    // stay one per pixel. The value range from the first guess is kept.
    if (left != plot.left()) {
        plot.setLeft(left);
        d = trend::decimate(*series, fromMs, toMs, std::max(1, plot.width()));
    }

    // Captures plot by reference, so it uses the final left edge.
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
    // Ticks are aligned in local time: the UTC offset is added, the time is rounded up to a
    // multiple of step, and the offset is taken off again. With offset 0, step 60000 and fromMs
    // 90000, the first tick is at 120000.
    for (qint64 t = ((fromMs + offset + step - 1) / step) * step - offset; t <= toMs; t += step) {
        const int x = plot.left() + int(double(t - fromMs) * xScale + 0.5);
        painter.setPen(grid);
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(palette.color(QPalette::Text));
        // Each time label is centred in a 100-pixel box on its tick.
        painter.drawText(QRect(x - 50, plot.bottom() + Pad / 2, 100, lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                         timeLabel(t, step));
    }
    painter.drawRect(plot.adjusted(0, 0, -1, -1));

    // Drawn last, so the line lies over the grid and frame.
    drawColumns(painter, plot, d, low, high, QPen(LineColour, 1.5));
    return {plot, fromMs, toMs, low, high};
}
