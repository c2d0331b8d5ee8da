#pragma once
// A mosquitto broker of a test's own on 127.0.0.1, with a configuration the
// test writes, and its clients: mosquitto_sub for what arrives.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class Broker {
public:
    // folder: the test's temporary folder, for the configuration and the broker's data.
    Broker(const QString &folder, const QStringList &extraLines = {});
    ~Broker();

    bool start();
    void stop();
    int port() const { return m_port; }
    QString url() const;

    // Registers a persistent session subscribed at QoS 1, so that the broker
    // keeps what arrives while nobody reads.
    bool subscribe(const QString &topic, const QStringList &clientOptions = {});
    // The messages the session kept, "topic payload" each, up to an end mark
    // that this publishes to endTopic (which topic matches) after all else.
    QList<QByteArray> receive(const QString &topic, const QString &endTopic, const QStringList &clientOptions = {});

private:
    QStringList subscriberArguments(const QString &topic, const QStringList &clientOptions) const;

    QString m_folder;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// A port nothing listens on now.
int freePort();
