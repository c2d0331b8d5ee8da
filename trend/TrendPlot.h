#pragma once
// The trend's plot: the readings as a line against time, reduced to one
// minimum and maximum per pixel column, with value and time ticks of its own.
// The series in view last has the value axis; earlier units in view are drawn
// grey, each on its own scale, with a marker where the unit changed. The wheel
// zooms about the pointer, a drag moves the window in time, and the pointer's
// time and the value there are written beside it.

#include "trend/core/TrendView.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;
class QPalette;

namespace trend {
class Trend;
struct Series;
}

// The line of the unit with the value axis, and of the other units in view.
inline const QColor LineColour(0x20, 0x70, 0xd0);
inline const QColor EarlierColour(0x98, 0x98, 0x98);

// Where drawTrend put the plot and what its axes span.
struct PlotLayout {
    QRect plot; // empty when nothing was drawn
    qint64 fromMs = 0, toMs = 0;
    double low = 0, high = 0;
    // The time at pixel column x, and the column of a time.
    qint64 timeAt(double x) const;
    double xOf(qint64 ms) const;
};

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    TrendPlot(const trend::Trend &trend, trend::TrendView &view, QWidget *parent = nullptr);

    // The first and last reading the run keeps, over every series.
    std::pair<qint64, qint64> runSpan() const;
    trend::TimeWindow window() const;
    // The pointer's time and the value there, as written beside it ("" with no pointer over the plot).
    QString readout() const { return m_readout; }
    const PlotLayout &layout() const { return m_layout; }

    QSize sizeHint() const override;

signals:
    // The operator zoomed or moved the window.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString readoutAt(double x) const;

    const trend::Trend &m_trend;
    trend::TrendView &m_view;
    PlotLayout m_layout;
    std::optional<QPointF> m_pointer;
    std::optional<double> m_dragX;
    QString m_readout;
};

// Draws series (nullptr: none yet) from fromMs to toMs into rect, with its
// unit on the value axis, in the palette's Base and Text colours; over range
// when one is given, else over the values in view.
PlotLayout drawTrend(QPainter &painter, const QRect &rect, const trend::Series *series, qint64 fromMs, qint64 toMs,
                     const QPalette &palette, std::optional<trend::ValueRange> range = std::nullopt);
// The time span the plot shows for the last spanMinutes (0: all) of the series.
std::pair<qint64, qint64> trendSpan(const trend::Series &series, int spanMinutes);
