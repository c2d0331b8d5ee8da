#pragma once
// The trend window: the readings of this run as a line against time, the last
// one written large above it. It keeps the run while closed; closing it only
// hides it.

#include "platform/core/Clock.h"
#include "trend/core/Trend.h"
#include "trend/core/TrendView.h"

#include <QWidget>
#include <optional>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TrendPlot;
class UserInteraction;

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    TrendWindow(UserInteraction &ui, QWidget *parent = nullptr, timing::Clock &clock = timing::systemClock());

    // Takes a reading as entered (value as written, unit as sent; no unit for a
    // record that was no reading). The window is drawn again at most every RefreshMs.
    void addReading(qint64 ms, const QString &value, std::optional<double> number, const QString &unit);
    void addReading(qint64 ms, const QString &value, const QString &unit);

    // Shows the window, the first time to the right of beside.
    void showBeside(QWidget *beside);
    void savePicture();

    const trend::Trend &trend() const { return m_trend; }
    const trend::TrendView &view() const { return m_view; }

    static constexpr int RefreshMs = 100;

    QLabel *lastReading;
    QLabel *note; // says when the unit changed
    TrendPlot *plot;
    QComboBox *span;
    QPushButton *latestButton; // follows the newest reading again
    QPushButton *pauseButton;  // checkable
    QCheckBox *fixedRange;
    QDoubleSpinBox *rangeLow, *rangeHigh;
    QPushButton *saveButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void followSpan();
    void applyRange();

    UserInteraction &m_ui;
    trend::Trend m_trend;
    trend::TrendView m_view;
    QWidget *m_picture; // what Save as PNG keeps: the last reading and the plot
    timing::Clock &m_clock;
    std::unique_ptr<timing::Alarm> m_refresh;
    qint64 m_lastRefreshMs;
    bool m_placed = false;
};
