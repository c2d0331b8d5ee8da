#pragma once
// Where readings are published and as whom: the broker's address, the topic
// prefix and the files that hold the secrets. The password is never kept
// here, only the path of the file that holds it.

#include <QString>

#include <optional>

class SettingsStore;

namespace publish {

struct BrokerAddress {
    bool tls = false;
    QString host;
    int port = 0;
    // tcp://host:1883 or ssl://host:8883, as the client library takes it.
    QString clientUri() const;
    // mqtt://host:1883, for messages.
    QString shown() const;
};

// mqtt://host[:1883] or mqtts://host[:8883]; nullopt, with the reason, for anything else.
std::optional<BrokerAddress> parseBrokerUrl(const QString &url, QString *why = nullptr);

struct PublishSettings {
    QString url; // empty: publishing is off
    QString topicPrefix; // empty: talm/<host name>/<port name>
    QString user;
    QString passwordFile;
    QString caFile, certFile, keyFile;

    bool isOn() const { return !url.isEmpty(); }
    bool operator==(const PublishSettings &other) const;
    bool operator!=(const PublishSettings &other) const { return !(*this == other); }
};

// Kept in application "talm", section "Publishing", beside the last Save folder.
PublishSettings readPublishSettings(SettingsStore &store);
void storePublishSettings(SettingsStore &store, const PublishSettings &settings);

// A topic that a message can be published to: the wildcards + and #, NUL and
// a leading $ (the broker's own topics) become _, a closing / is dropped.
QString publishableTopic(const QString &prefix);
// talm/<host name>/<port name>, each name one level: its / become _ too.
QString defaultTopicPrefix(const QString &hostName, const QString &portName);
// The prefix in force: the settings' own, made publishable, or the default.
QString topicPrefix(const PublishSettings &settings, const QString &hostName, const QString &portName);
// The same on every start for a host and port, so the broker keeps the session.
QString clientId(const QString &hostName, const QString &portName);

// The password file's first line. Refused, with the reason, when the file
// cannot be read or others than its owner may read it.
std::optional<QByteArray> readPasswordFile(const QString &path, QString *why);

} // namespace publish
