#pragma once
// A Publisher on a thread of its own: reading the logs and talking to the
// broker take no time from the thread that takes the readings, and a slow
// disk or broker never holds it. The calls are handed over in order; the
// signals come back to this object's thread.

#include "publish/core/PublishSettings.h"

#include <QObject>
#include <QThread>

namespace publish {

class Publisher;

class PublisherThread : public QObject {
    Q_OBJECT
public:
    PublisherThread(const PublishSettings &settings, const QString &logFolder, const QString &hostName,
                    const QString &portName, QObject *parent = nullptr);
    // Stops the publisher and waits for its thread to end.
    ~PublisherThread() override;

    void start();
    // Returns once the positions are stored and "offline" said.
    void stop();
    void setSettings(const PublishSettings &settings);
    // At every entered record: cheap, and nothing more while the publisher's look is due.
    void rowsLogged();

signals:
    void statusChanged(bool connected, qint64 waitingRows);
    void error(const QString &message);

private:
    QThread m_thread;
    Publisher *m_publisher; // lives in m_thread, deleted there as it ends
};

} // namespace publish
