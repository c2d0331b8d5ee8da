#pragma once
// The state of the run at a glance, in the main window's status bar: the
// port (closed, open, waiting for its device to return), the readings and
// ERR rows of this run, the time of the last reading, and the run's log file,
// which opens its folder when clicked. Fed by the reading model's signals; its
// widgets are permanent ones among any others the status bar holds, and the
// bar's passing messages (a save, a saved page) still show on its left.

#include "link/core/EnteredRecord.h"

#include <QObject>
#include <QString>
#include <functional>

class Acquisition;
class QLabel;
class QMainWindow;
class QToolButton;
class UserInteraction;

class StatusLine : public QObject {
    Q_OBJECT
public:
    // logPath: the run's log file, empty while there is none yet.
    StatusLine(QMainWindow &window, Acquisition &acquisition, UserInteraction &ui,
               std::function<QString()> logPath);

    // The bar's height, fixed like the window's own layout, so that whatever finds a
    // control by its place (a driver of the window, a screen reader) can count on it.
    static constexpr int BarHeightTwips = 420;

    void countRecord(const link::EnteredRecord &record);
    // A passing message on the bar's left, as the Save command's.
    void announce(const QString &text);
    // Takes up the log's name once there is one; the run log says when its file is made.
    void showLog();

    QString portText() const;
    QString countsText() const;
    QString lastReadingText() const;
    QString logText() const;
    QToolButton *logButton() const { return m_log; }

private:
    void showPort(const QString &text);
    void showCounts();
    void openLogFolder();

    QMainWindow &m_window;
    Acquisition &m_acquisition;
    UserInteraction &m_ui;
    std::function<QString()> m_logPath;
    QLabel *m_port;
    QLabel *m_counts;
    QLabel *m_last;
    QToolButton *m_log;
    qint64 m_readings = 0;
    qint64 m_errors = 0;
};
