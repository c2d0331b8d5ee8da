#pragma once
// SIGINT and SIGTERM as a Qt signal. They are blocked and taken by a thread of
// their own that waits in sigwait() and hands the stop to the event loop, where
// the log can be finished. The loop watches no descriptor for them: a wake-up
// for a record polls one descriptor less.

#include <QObject>

#include <memory>

namespace logger {

class StopSignals : public QObject {
    Q_OBJECT
public:
    // One at a time, made before any other thread: a thread takes its blocked
    // signals from the thread that makes it, and one that had them unblocked
    // would be ended by them.
    explicit StopSignals(QObject *parent = nullptr);
    // The signals stay blocked: the process is ending, and one that came late
    // would end it before the log is closed.
    ~StopSignals() override;

signals:
    void stopRequested(int signalNumber);

private:
    struct Waiter; // the thread: its headers stay out of this one, as POSIX names a function link()
    std::unique_ptr<Waiter> m_waiter;
    int m_received = 0; // the first signal's number: one stop only
};

// A reader of standard output that went away (the end of a pipe) is then a
// failed write the run can report, not a signal that kills it with its log open.
void ignoreBrokenPipes();

} // namespace logger
