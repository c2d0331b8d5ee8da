#pragma once
// The trend's plot: the current series as a line against time, reduced to one
// minimum and maximum per pixel column, with value and time ticks of its own.

#include <QWidget>

class QPainter;
class QPalette;

namespace trend {
class Trend;
struct Series;
}

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    TrendPlot(const trend::Trend &trend, QWidget *parent = nullptr);

    // 0: all of the run; otherwise the minutes up to the last reading.
    void setSpanMinutes(int minutes);
    int spanMinutes() const { return m_spanMinutes; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const trend::Trend &m_trend;
    int m_spanMinutes = 0;
};

// Draws series (nullptr: none yet) from fromMs to toMs into rect, with its
// unit on the value axis, in the palette's Base and Text colours.
void drawTrend(QPainter &painter, const QRect &rect, const trend::Series *series, qint64 fromMs, qint64 toMs,
               const QPalette &palette);
// The time span the plot shows for the last spanMinutes (0: all) of the series.
std::pair<qint64, qint64> trendSpan(const trend::Series &series, int spanMinutes);
