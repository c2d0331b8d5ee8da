#pragma once
// Publishing in the window: Configure > Publishing, the publisher of the
// readings logs (made only while publishing is on, anew for each port) and
// its status in the status line.

#include "publish/core/PublishSettings.h"

#include <QObject>

#include <memory>

class QAction;
class QLabel;
class SettingsStore;
struct Context;
class Acquisition;

namespace publish {
class PublisherThread;
}

class PublishingWiring : public QObject {
    Q_OBJECT
public:
    PublishingWiring(Context &context, SettingsStore &store, Acquisition &acquisition, const QString &logFolder);
    ~PublishingWiring() override;

    QAction *menuAction() const { return m_action; }
    QLabel *statusLabel() const { return m_status; }
    // nullptr while publishing is off.
    publish::PublisherThread *publisher() const { return m_publisher.get(); }

    // Opens the dialog; its OK stores the settings and applies them.
    void configure();
    // A row went to the log.
    void recordLogged();
    // The settings in force from now, stored or not.
    void apply(const publish::PublishSettings &settings);

private:
    void portOpened();
    QString portName() const;
    void showStatus(bool connected, qint64 waitingRows);
    void reportError(const QString &message);

    Context &m_context;
    SettingsStore &m_store;
    Acquisition &m_acquisition;
    const QString m_logFolder;
    publish::PublishSettings m_settings;
    QString m_publisherPort; // the port the publisher was made for
    std::unique_ptr<publish::PublisherThread> m_publisher;
    QAction *m_action;
    QLabel *m_status;
};
