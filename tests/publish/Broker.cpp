/*
 * Runs a mosquitto broker for tests, plus helpers that drive the mosquitto_sub and mosquitto_pub
 * command-line clients against it. The constructor picks a free loopback port and writes a
 * configuration file with persistence into the given folder. start launches the broker and polls
 * until the port accepts connections, and stop or the destructor ends it. subscribe registers a
 * persistent session for client id "checker", and receive later collects what the broker kept for
 * that session, up to an end mark published first on a separate topic.
 */
#include "Broker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int freePort()
{
    // Binding to port 0 lets the kernel choose a free loopback port, which getsockname reads back;
    // the socket is then closed so the broker can bind it. Returns 0 if bind or getsockname fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

Broker::Broker(const QString &folder, const QStringList &extraLines) : m_folder(folder), m_port(freePort())
{
    // Persistence keeps sessions and queued messages in the test's folder across stop and start.
    QStringList lines{QStringLiteral("listener %1 127.0.0.1").arg(m_port),
                      QStringLiteral("persistence true"),
                      QStringLiteral("persistence_location %1/").arg(folder),
                      QStringLiteral("max_queued_messages 0"),
                      QStringLiteral("log_dest stdout")};
    // As root it would drop to a user that cannot write the test's folder.
    if (::getuid() == 0)
        lines << QStringLiteral("user root");
    // Anonymous clients are allowed unless the extra lines set up a password file.
    if (!extraLines.join(u'\n').contains(QLatin1String("password_file")))
        lines << QStringLiteral("allow_anonymous true");
    // Extra lines go last.
    lines << extraLines;
    QFile config(folder + QStringLiteral("/mosquitto.conf"));
    // If the file cannot be opened, nothing is written.
    if (config.open(QIODevice::WriteOnly))
        config.write((lines.join(u'\n') + u'\n').toUtf8());
}

Broker::~Broker()
{
    stop();
}

QString Broker::url() const
{
    return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port);
}

namespace {
bool accepts(int port)
{
    // True when a TCP connect to the loopback port succeeds, meaning the broker is listening.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool done = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return done;
}
} // namespace

bool Broker::start()
{
    // Any running broker is stopped first, so start also serves as a restart.
    stop();
    m_process = std::make_unique<QProcess>();
    // Merged channels let readAll show the broker's log if it exits early.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), m_folder + QStringLiteral("/mosquitto.conf")});
    if (!m_process->waitForStarted())
        return false;
    const QDeadlineTimer deadline(20000);
    // Polls every 20 ms for up to 20 s, giving up early if the process ends.
    while (!accepts(m_port) && !deadline.hasExpired() && m_process->state() == QProcess::Running)
        QThread::msleep(20);
    if (m_process->state() != QProcess::Running) {
        qWarning("mosquitto did not start: %s", m_process->readAll().constData());
        return false;
    }
    // Also the answer when the deadline passed with the process still running.
    return accepts(m_port);
}

void Broker::stop()
{
    if (!m_process)
        return;
    m_process->terminate(); // it saves what it keeps on the way out
    // Killed only if it has not ended within 20 s; the second wait then collects it.
    if (!m_process->waitForFinished(20000))
        m_process->kill();
    m_process->waitForFinished();
    m_process.reset();
}

QStringList Broker::subscriberArguments(const QString &topic, const QStringList &clientOptions) const
{
    // -c keeps the session (no clean start) and -i gives it a fixed id, so the broker holds QoS 1
    // messages for "checker" while it is away; -v prints each topic before its payload.
    return QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                       QStringLiteral("-t"), topic, QStringLiteral("-q"), QStringLiteral("1"),
                       QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("checker"), QStringLiteral("-v")}
           + clientOptions;
}

bool Broker::subscribe(const QString &topic, const QStringList &clientOptions)
{
    QProcess sub;
    // -E exits right after subscribing, so this only registers the session's subscription.
    sub.start(QStringLiteral("mosquitto_sub"), subscriberArguments(topic, clientOptions) << QStringLiteral("-E"));
    return sub.waitForFinished(20000) && sub.exitCode() == 0;
}

QList<QByteArray> Broker::receive(const QString &topic, const QString &endTopic, const QStringList &clientOptions)
{
    QProcess pub;
    // The end mark is published before the session reconnects, so it is queued behind everything
    // the session already holds.
    pub.start(QStringLiteral("mosquitto_pub"), QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                QString::number(m_port), QStringLiteral("-q"), QStringLiteral("1"),
                                                QStringLiteral("-t"), endTopic, QStringLiteral("-m"), QStringLiteral("end")}
                                                   + clientOptions);
    pub.waitForFinished(20000);
    QProcess sub;
    // -R: retained messages sent again on subscribing are not news; what the session kept is.
    sub.start(QStringLiteral("mosquitto_sub"), subscriberArguments(topic, clientOptions) << QStringLiteral("-R"));
    sub.waitForStarted();
    // What the session kept comes first, up to the end mark. Whatever the session takes after
    // it is acknowledged to the broker as well, so it is kept too, not dropped.
    const QByteArray end = endTopic.toUtf8() + " end";
    QByteArray text;
    const QDeadlineTimer deadline(60000);
    // Reads until the end line, 60 s, or the client's exit.
    while (!text.contains(end + '\n') && !deadline.hasExpired() && sub.state() == QProcess::Running) {
        sub.waitForReadyRead(100);
        text += sub.readAllStandardOutput();
    }
    // Its handler for the signal calls into the client library, and at times hangs there.
    sub.terminate();
    if (!sub.waitForFinished(5000)) {
        qWarning("mosquitto_sub did not end on SIGTERM; killed");
        sub.kill();
        sub.waitForFinished();
    }
    // Output left after termination is collected too.
    text += sub.readAllStandardOutput();
    QList<QByteArray> lines = text.split('\n');
    // Empty lines and the end mark are dropped, leaving one "topic payload" line per message.
    lines.removeAll(QByteArray());
    lines.removeAll(end);
    return lines;
}
