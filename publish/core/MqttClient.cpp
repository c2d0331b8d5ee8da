/*
 * Keeps one MQTT 3.1.1 connection to a broker through the MQTTAsync C library and remakes it after
 * a loss or failure, with a delay that doubles. Each attempt builds a Link that holds the handle
 * and every byte array the library points into. m_generation counts links, and each library
 * callback posts its result to this object's thread tagged with its link's generation, so results
 * from a dropped link are ignored. A retained "online" or "offline" on the status topic, backed by
 * a will, tells subscribers whether publishing is live; publish() sends at QoS 1 and
 * acknowledged() reports each token the broker confirms.
 */
#include "publish/core/MqttClient.h"

#include <MQTTAsync.h>

#include <QFile>
#include <QMetaObject>
#include <QMutex>

#include <vector>

namespace publish {

// What the library's callbacks see. It lives as long as its handle: the
// library calls nothing after MQTTAsync_destroy.
struct MqttClient::Link {
    MqttClient *owner = nullptr;
    // The value of m_generation when this link was made; every handler drops a call whose
    // generation no longer matches.
    quint64 generation = 0;
    MQTTAsync handle = nullptr;
    // Kept for the library while the handle lives.
    QByteArray uri, id, statusTopic, user, password, ca, cert, key;
    // Guards tlsError, which the library's TLS error callback writes and the connect-failure
    // callback reads, both on the library's thread.
    QMutex tlsMutex;
    QString tlsError;
    // Acknowledgements come one by one on the library's thread and are
    // handed over together: one queued call while any wait.
    QMutex ackMutex;
    // Tokens acknowledged since the last onDelivered; a call is posted only when this goes from
    // empty to one entry, and onDelivered empties it.
    std::vector<int> acked;
    // The status payloads live here because the will and the status messages point into them.
    QByteArray offline = "offline", online = "online";

    // Destroying the handle here means no callback can reach this Link after it is freed.
    ~Link()
    {
        if (handle)
            MQTTAsync_destroy(&handle);
    }

    template<typename Call>
    void post(Call call)
    {
        // Queued, so the call runs on the owner's thread from its event loop, never on the
        // library's thread.
        QMetaObject::invokeMethod(owner, std::move(call), Qt::QueuedConnection);
    }
};

namespace {
// Maps the MQTT connection refusal codes to words; an empty text means the failure is not a
// refusal and is retried (code 3, server unavailable, is left out for that reason).
QString connackReason(int code)
{
    switch (code) {
    case 1: return QStringLiteral("it does not speak this version of MQTT");
    case 2: return QStringLiteral("it refused the client id");
    case 4: return QStringLiteral("it refused the user name or password");
    case 5: return QStringLiteral("it refused the user name or password (not authorized)");
    default: return QString();
    }
}
} // namespace

MqttClient::MqttClient(QObject *parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &MqttClient::connectNow);
}

MqttClient::~MqttClient()
{
    m_link.reset();
}

bool MqttClient::open(const ClientOptions &options, QString *why)
{
    // Any earlier link is dropped and the retry delay starts again at one second.
    dropLink();
    m_options = options;
    m_open = true;
    m_retryMs = 1000;
    connectNow();
    // m_link is null after connectNow both when the handle could not be made and when the connect
    // call was refused at once; in the second case a retry is already scheduled.
    if (!m_link && why)
        *why = QStringLiteral("The publishing client cannot be made for %1.").arg(options.address.shown());
    return m_link != nullptr;
}

void MqttClient::dropLink()
{
    m_retry.stop();
    // Raising the generation turns every call still queued from the old link into a no-op.
    ++m_generation;
    m_link.reset();
    m_connected = false;
}

void MqttClient::connectNow()
{
    dropLink();
    if (!m_open)
        return;
    auto link = std::make_unique<Link>();
    link->owner = this;
    link->generation = m_generation;
    link->uri = m_options.address.clientUri().toUtf8();
    link->id = m_options.clientId.toUtf8();
    link->statusTopic = m_options.statusTopic;
    link->user = m_options.user;
    link->password = m_options.password;
    link->ca = QFile::encodeName(m_options.caFile);
    link->cert = QFile::encodeName(m_options.certFile);
    link->key = QFile::encodeName(m_options.keyFile);

    MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer;
    create.MQTTVersion = MQTTVERSION_3_1_1;
    create.sendWhileDisconnected = 0; // what was not sent is read from the log again
    // The library refuses a message while this many wait to be written, even
    // connected (100 by default). The caller bounds what it hands over.
    create.maxBufferedMessages = MaxWaiting;
    if (MQTTAsync_createWithOptions(&link->handle, link->uri.constData(), link->id.constData(),
                                    MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create)
        != MQTTASYNC_SUCCESS) {
        // Cleared so ~Link does not destroy a handle that was never made; the link is freed on
        // return and m_link stays null, with no retry.
        link->handle = nullptr;
        return;
    }
    // These run on the library's thread and only post to the owner.
    const auto lost = [](void *context, char *) {
        auto *l = static_cast<Link *>(context);
        l->post([owner = l->owner, g = l->generation] { owner->onLost(g); });
    };
    // Nothing is subscribed; any message that arrives is freed and reported handled by returning
    // 1.
    const auto arrived = [](void *, char *topic, int, MQTTAsync_message *message) -> int {
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topic);
        return 1;
    };
    MQTTAsync_setCallbacks(link->handle, link.get(), lost, arrived, nullptr);

    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.MQTTVersion = MQTTVERSION_3_1_1;
    options.keepAliveInterval = 10;
    // With cleansession 0 the broker keeps this client id's session across reconnects.
    options.cleansession = 0;
    options.connectTimeout = 10;
    options.context = link.get();
    options.onSuccess = [](void *context, MQTTAsync_successData *) {
        auto *l = static_cast<Link *>(context);
        l->post([owner = l->owner, g = l->generation] { owner->onConnected(g); });
    };
    options.onFailure = [](void *context, MQTTAsync_failureData *response) {
        auto *l = static_cast<Link *>(context);
        // A missing response gives a generic failure code, which is none of the refusal codes
        // connackReason maps, so it is retried.
        const int code = response ? response->code : MQTTASYNC_FAILURE;
        const QString message = response && response->message ? QString::fromUtf8(response->message) : QString();
        QString tls;
        {
            QMutexLocker locker(&l->tlsMutex);
            tls = l->tlsError;
        }
        l->post([owner = l->owner, g = l->generation, code, message, tls] {
            owner->onConnectFailed(g, code, message, tls);
        });
    };
    // If the link ends without a clean disconnect, the broker publishes a retained "offline" at
    // QoS 1 on the status topic.
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    will.topicName = link->statusTopic.constData();
    will.payload.data = link->offline.constData();
    will.payload.len = int(link->offline.size());
    will.message = nullptr;
    will.retained = 1;
    will.qos = 1;
    options.will = &will;
    // A password is sent only together with a user name.
    if (!link->user.isEmpty()) {
        options.username = link->user.constData();
        options.password = link->password.constData();
    }
    MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
    if (m_options.address.tls) {
        // An empty path gives null, leaving that store unset.
        ssl.trustStore = link->ca.isEmpty() ? nullptr : link->ca.constData();
        ssl.keyStore = link->cert.isEmpty() ? nullptr : link->cert.constData();
        ssl.privateKey = link->key.isEmpty() ? nullptr : link->key.constData();
        ssl.enableServerCertAuth = 1;
        ssl.verify = 1; // the certificate must name the host
        ssl.ssl_error_context = link.get();
        ssl.ssl_error_cb = [](const char *text, size_t length, void *context) -> int {
            auto *l = static_cast<Link *>(context);
            QMutexLocker locker(&l->tlsMutex);
            // Only the first TLS error of an attempt is kept.
            if (l->tlsError.isEmpty())
                l->tlsError = QString::fromUtf8(text, qsizetype(length)).trimmed();
            return 0;
        };
        options.ssl = &ssl;
    }
    // A connect the library will not start is handled like an unreachable broker: the link is
    // dropped and retried after the current delay, which is not doubled here.
    if (MQTTAsync_connect(link->handle, &options) != MQTTASYNC_SUCCESS) {
        // Moved in only so that dropLink destroys it with the usual bookkeeping.
        m_link = std::move(link);
        dropLink();
        m_retry.start(m_retryMs);
        return;
    }
    m_link = std::move(link);
}

void MqttClient::onConnected(quint64 generation)
{
    if (generation != m_generation || !m_link)
        return;
    m_connected = true;
    // A link that came up resets the backoff, so a later loss retries after one second.
    m_retryMs = 1000;
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = m_link->online.data();
    message.payloadlen = int(m_link->online.size());
    message.qos = 1;
    message.retained = 1;
    // Retained, so subscribers who arrive later see "online" until the will or close() replaces
    // it; no response options are given, so its delivery is not tracked.
    MQTTAsync_sendMessage(m_link->handle, m_link->statusTopic.constData(), &message, nullptr);
    emit connected();
}

void MqttClient::onConnectFailed(quint64 generation, int code, const QString &message, const QString &tlsError)
{
    if (generation != m_generation)
        return;
    const QString broker = m_options.address.shown();
    QString reason = connackReason(code);
    if (reason.isEmpty() && !tlsError.isEmpty())
        reason = QStringLiteral("the TLS handshake failed (%1)").arg(tlsError);
    // The library's words when the link was made but the handshake was not:
    // the broker ended it, most often over the program's certificate.
    if (reason.isEmpty() && m_options.address.tls && message.contains(QLatin1String("TLS")))
        reason = QStringLiteral("the TLS handshake failed (%1; is the certificate one it accepts?)").arg(message);
    // A refusal is final: clearing m_open stops further attempts until open() is called again.
    if (!reason.isEmpty()) {
        dropLink();
        m_open = false;
        emit refused(QStringLiteral("The broker %1 refused publishing: %2.").arg(broker, reason));
        return;
    }
    // Unreachable, or not answering yet: try again later.
    dropLink();
    // The timer uses the current delay before it doubles: attempts wait 1, 2, 4, 8 and then 16
    // seconds, staying at 16.
    m_retry.start(m_retryMs);
    m_retryMs = qMin(m_retryMs * 2, 16000);
}

void MqttClient::onLost(quint64 generation)
{
    if (generation != m_generation)
        return;
    // A new handle for each link: nothing of the old one stays in memory.
    dropLink();
    emit disconnected();
    // The delay is not doubled here; after a successful connect it is one second.
    m_retry.start(m_retryMs);
}

void MqttClient::onPublishFailed(quint64 generation)
{
    // Ignored unless connected, so failures reported after the link has already gone do nothing.
    if (generation != m_generation || !m_connected)
        return;
    dropLink();
    emit disconnected();
    m_retry.start(m_retryMs);
}

std::optional<int> MqttClient::publish(const QByteArray &topic, const QByteArray &payload)
{
    if (!m_connected || !m_link)
        return std::nullopt;
    MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
    response.context = m_link.get();
    response.onSuccess = [](void *context, MQTTAsync_successData *data) {
        auto *l = static_cast<Link *>(context);
        QMutexLocker locker(&l->ackMutex);
        l->acked.push_back(data->token);
        // Only the first token of a batch posts a call; later ones join the same vector.
        if (l->acked.size() == 1)
            l->post([owner = l->owner, g = l->generation] { owner->onDelivered(g); });
    };
    response.onFailure = [](void *context, MQTTAsync_failureData *) {
        auto *l = static_cast<Link *>(context);
        l->post([owner = l->owner, g = l->generation] { owner->onPublishFailed(g); });
    };
    // QoS 1, not retained; the library copies the payload.
    if (MQTTAsync_send(m_link->handle, topic.constData(), int(payload.size()), payload.constData(), 1, 0, &response)
        != MQTTASYNC_SUCCESS) {
        // A send the library refuses ends the link as a failed delivery would, and the caller gets
        // nullopt.
        onPublishFailed(m_generation);
        return std::nullopt;
    }
    // The token the library set in response, which acknowledged() reports once the broker confirms
    // it.
    return response.token;
}

void MqttClient::onDelivered(quint64 generation)
{
    if (generation != m_generation || !m_link)
        return;
    std::vector<int> tokens;
    {
        QMutexLocker locker(&m_link->ackMutex);
        // Swapped out under the lock; acknowledgements arriving afterwards find the vector empty
        // and post a call of their own.
        tokens.swap(m_link->acked);
    }
    for (const int token : tokens) {
        // A receiver of acknowledged() may have closed or reconnected, which makes the remaining
        // tokens stale.
        if (generation != m_generation)
            return; // a receiver ended the link
        emit acknowledged(token);
    }
}

void MqttClient::close()
{
    // Replaces the retained status with "offline" before a clean disconnect, which keeps the
    // broker from sending the will; it waits up to two seconds for delivery and gives the
    // disconnect one second.
    if (m_connected && m_link) {
        MQTTAsync_message message = MQTTAsync_message_initializer;
        message.payload = m_link->offline.data();
        message.payloadlen = int(m_link->offline.size());
        message.qos = 1;
        message.retained = 1;
        MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
        MQTTAsync_token token = 0;
        if (MQTTAsync_sendMessage(m_link->handle, m_link->statusTopic.constData(), &message, &response)
            == MQTTASYNC_SUCCESS) {
            token = response.token;
            MQTTAsync_waitForCompletion(m_link->handle, token, 2000);
        }
        MQTTAsync_disconnectOptions disconnect = MQTTAsync_disconnectOptions_initializer;
        disconnect.timeout = 1000;
        MQTTAsync_disconnect(m_link->handle, &disconnect);
    }
    // m_open is cleared first so that nothing schedules another attempt.
    m_open = false;
    dropLink();
}

} // namespace publish
