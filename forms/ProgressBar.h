#pragma once
// The main window's progress bar.

#include <QLocale>
#include <QProgressBar>

// A QProgressBar that formats each percentage's text once. The plain bar
// formats its text through the locale at every change of value, even with the
// text hidden, to decide whether to redraw; a walk over the sheet changes the
// value hundreds of times, and that formatting cost more than the walk's own work.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    QString text() const override;

private:
    // What the texts were made of, and the text of each percentage made so far.
    struct Made {
        QString format;
        QLocale locale;
        qint64 steps = -1; // the range, the text's %m
        QList<QString> texts;
    };
    mutable Made m_made;
};
