/*
 * Parses and formats broker addresses, reads and stores the publishing settings, and derives
 * topics, client ids and the password. One table of key names and member pointers drives equality,
 * reading and storing alike, so a field listed there takes part in all three. Topic and id helpers
 * replace characters rather than refusing input. The password comes from a file that must be
 * private to its owner.
 */
#include "publish/core/PublishSettings.h"

#include "options/core/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace publish {

namespace {
const QString Application = QStringLiteral("talm");
const QString Section = QStringLiteral("Publishing");

// A settings key name and the PublishSettings member it fills.
struct Key {
    const char *name;
    QString PublishSettings::*field;
};
const Key Keys[] = {
    {"Url", &PublishSettings::url},           {"TopicPrefix", &PublishSettings::topicPrefix},
    {"User", &PublishSettings::user},         {"PasswordFile", &PublishSettings::passwordFile},
    {"CaFile", &PublishSettings::caFile},     {"CertFile", &PublishSettings::certFile},
    {"KeyFile", &PublishSettings::keyFile},
};

QString oneLevel(QString name)
{
    name.replace(u'/', u'_');
    // An empty name becomes "_" so the default prefix never has an empty level: host "" and port
    // "x" give talm/_/x.
    return name.isEmpty() ? QStringLiteral("_") : name;
}
} // namespace

QString BrokerAddress::clientUri() const
{
    return QStringLiteral("%1://%2:%3").arg(tls ? "ssl" : "tcp", host.contains(u':') ? '[' + host + ']' : host).arg(port);
}

QString BrokerAddress::shown() const
{
    return QStringLiteral("%1://%2:%3").arg(tls ? "mqtts" : "mqtt", host.contains(u':') ? '[' + host + ']' : host).arg(port);
}

std::optional<BrokerAddress> parseBrokerUrl(const QString &url, QString *why)
{
    const auto refuse = [why](const QString &reason) -> std::optional<BrokerAddress> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return refuse(QStringLiteral("The broker address is not a URL."));
    BrokerAddress address;
    if (parsed.scheme() == QLatin1String("mqtts"))
        address.tls = true;
    else if (parsed.scheme() != QLatin1String("mqtt"))
        return refuse(QStringLiteral("The broker address must begin with mqtt:// or mqtts://."));
    address.host = parsed.host();
    if (address.host.isEmpty())
        return refuse(QStringLiteral("The broker address has no host."));
    if (!parsed.userInfo().isEmpty() || (!parsed.path().isEmpty() && parsed.path() != QLatin1String("/"))
        || parsed.hasQuery() || parsed.hasFragment())
        return refuse(QStringLiteral("The broker address holds only a host and a port."));
    // The default port applies only when the URL gives none. A given port below 1 is refused next.
    address.port = parsed.port(address.tls ? 8883 : 1883);
    if (address.port <= 0)
        return refuse(QStringLiteral("The broker's port must be 1 to 65535."));
    return address;
}

bool PublishSettings::operator==(const PublishSettings &other) const
{
    // All seven members are in Keys, so every field is compared.
    for (const Key &key : Keys)
        if (this->*key.field != other.*key.field)
            return false;
    return true;
}

PublishSettings readPublishSettings(SettingsStore &store)
{
    PublishSettings settings;
    for (const Key &key : Keys)
        settings.*key.field = store.getSetting(Application, Section, QLatin1String(key.name), QString());
    return settings;
}

void storePublishSettings(SettingsStore &store, const PublishSettings &settings)
{
    for (const Key &key : Keys)
        store.saveSetting(Application, Section, QLatin1String(key.name), settings.*key.field);
    store.flush();
}

QString publishableTopic(const QString &prefix)
{
    QString topic = prefix;
    // Wildcards and NUL cannot appear in a published topic name.
    for (QChar &c : topic)
        if (c == u'+' || c == u'#' || c == QChar(0))
            c = u'_';
    // Leading $ becomes _: "$SYS/x" gives "_SYS/x".
    if (topic.startsWith(u'$'))
        topic[0] = u'_';
    // "plant/" gives "plant". A prefix of only slashes becomes empty, and topicPrefix then falls
    // back to the default.
    while (topic.endsWith(u'/'))
        topic.chop(1);
    return topic;
}

QString defaultTopicPrefix(const QString &hostName, const QString &portName)
{
    return publishableTopic(QStringLiteral("talm/") + oneLevel(hostName) + u'/' + oneLevel(portName));
}

QString topicPrefix(const PublishSettings &settings, const QString &hostName, const QString &portName)
{
    const QString own = publishableTopic(settings.topicPrefix.trimmed());
    return own.isEmpty() ? defaultTopicPrefix(hostName, portName) : own;
}

QString clientId(const QString &hostName, const QString &portName)
{
    QString id = QStringLiteral("talm-") + hostName + u'-' + portName;
    for (QChar &c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'.')
            c = u'_';
    return id;
}

std::optional<QByteArray> readPasswordFile(const QString &path, QString *why)
{
    QFile file(path);
    // Unlike parseBrokerUrl, why must not be null here.
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("The password file %1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Any group or other read or write bit refuses the file, even after it was opened.
    if (QFileInfo(path).permissions() & others) {
        *why = QStringLiteral("The password file %1 may be read by others than its owner (chmod 600 it).").arg(path);
        return std::nullopt;
    }
    // Only the first line is read, with CR and LF stripped, so a file saved with CR LF works. An
    // empty file gives an empty password, not a refusal.
    QByteArray password = file.readLine();
    while (password.endsWith('\n') || password.endsWith('\r'))
        password.chop(1);
    return password;
}

} // namespace publish
