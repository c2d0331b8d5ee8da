#pragma once
// A connection to an MQTT broker over the Paho C library's asynchronous
// client: QoS 1 publishing, a persistent session under a fixed client id, a
// retained status ("online", and "offline" as the last will), user and
// password, TLS. The library calls back on its own thread; every callback is
// handed to this object's thread, where the signals come from.
//
// Unreachable or lost, it connects again by itself, from 1 s up to 16 s
// apart; refused (user, password, certificate) it waits for open() again.

#include "publish/core/PublishSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace publish {

struct ClientOptions {
    BrokerAddress address;
    QString clientId;
    QByteArray statusTopic;
    QByteArray user, password;
    QString caFile, certFile, keyFile;
};

class MqttClient : public QObject {
    Q_OBJECT
public:
    // Messages handed over and not yet acknowledged, at most.
    static constexpr int MaxWaiting = 4096;

    explicit MqttClient(QObject *parent = nullptr);
    ~MqttClient() override;

    // Connects; false, with the reason, when the library refuses the options.
    bool open(const ClientOptions &options, QString *why);
    // Says "offline", waits a little for it to be delivered, disconnects.
    void close();
    bool isConnected() const { return m_connected; }

    // QoS 1. The token comes back with acknowledged(); tokens of messages not
    // yet acknowledged differ. nullopt when not connected.
    std::optional<int> publish(const QByteArray &topic, const QByteArray &payload);

signals:
    void connected();
    // The link ended: what was not acknowledged may never be.
    void disconnected();
    void acknowledged(int token);
    // The broker refused the user or the certificate; no more tries until open().
    void refused(const QString &reason);

private:
    struct Link;
    void connectNow();
    void dropLink();
    void onConnected(quint64 generation);
    void onConnectFailed(quint64 generation, int code, const QString &message, const QString &tlsError);
    void onLost(quint64 generation);
    void onPublishFailed(quint64 generation);
    void onDelivered(quint64 generation);

    ClientOptions m_options;
    std::unique_ptr<Link> m_link;
    quint64 m_generation = 0;
    bool m_connected = false;
    bool m_open = false;
    int m_retryMs = 1000;
    QTimer m_retry{this}; // a child: it moves with this object to another thread
};

} // namespace publish
