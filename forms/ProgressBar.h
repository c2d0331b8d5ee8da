#pragma once
// The main window's progress bar, and holding a bar undrawn through a walk.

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

// Holds a bar through a walk that sets its value hundreds of times: its
// updates are disabled, so a change of value draws nothing, until draw() or
// the end of the hold, which draw it as it looks. To decide whether to draw,
// QProgressBar builds a style option at every change of value, over a tenth of
// a Save; with its text shown as the value it decides without one. So while
// held the bar has that look, and its own whenever it is drawn.
class HeldProgressBar {
public:
    explicit HeldProgressBar(QProgressBar &bar);
    ~HeldProgressBar();
    HeldProgressBar(const HeldProgressBar &) = delete;
    HeldProgressBar &operator=(const HeldProgressBar &) = delete;

    void draw();

private:
    void putOwnLook();
    void putHeldLook();

    QProgressBar &m_bar;
    const QString m_format;
    const bool m_textVisible;
};
