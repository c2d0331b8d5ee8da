#pragma once
// The main window's progress bar.

#include <QLocale>
#include <QProgressBar>

// A QProgressBar that formats its text once per percentage step. The plain bar
// formats it through the locale at every change of value, even with the text
// hidden, to decide whether to redraw; a walk over the sheet changes the value
// hundreds of times, and that formatting cost more than the walk's own work.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    QString text() const override;

private:
    // What the last text was made of, and the text.
    struct Made {
        QString format;
        QLocale locale;
        qint64 steps = 0; // the range, the text's %m
        int percent = -1;
        QString text;
    };
    mutable Made m_made;
};
