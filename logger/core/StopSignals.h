#pragma once
// SIGINT and SIGTERM as a Qt signal: the handler only writes a byte to a pipe
// whose reading end the event loop watches, so the stop itself runs from the
// event loop, where the log can be finished.

#include <QObject>

class QSocketNotifier;

namespace logger {

class StopSignals : public QObject {
    Q_OBJECT
public:
    // One at a time: it installs the process's handlers, and restores the old ones when destroyed.
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // The signal's number once one came, else 0.
    int received() const { return m_received; }

signals:
    void stopRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};

// A reader of standard output that went away (the end of a pipe) is then a
// failed write the run can report, not a signal that kills it with its log open.
void ignoreBrokenPipes();

} // namespace logger
