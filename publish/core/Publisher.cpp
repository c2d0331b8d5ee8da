/*
 * Runs the publishing loop for one folder of logs. start turns the settings into client options,
 * claims the logs and opens the client. The scan and notice timers count new rows, pump hands rows
 * to the client, and onAcknowledged moves each log's acknowledged position forward. Each Log keeps
 * counted (whole rows in the file), sent (handed to the client) and acked (confirmed, and stored
 * later). m_window lists rows in flight in send order across all logs, and a lost or refused link
 * rewinds sent to acked and empties it.
 */
#include "publish/core/Publisher.h"

#include "publish/core/Payload.h"

#include <algorithm>

namespace publish {

Publisher::Publisher(const PublishSettings &settings, const QString &logFolder, const QString &hostName,
                     const QString &portName, QObject *parent)
    : QObject(parent), m_settings(settings), m_folder(logFolder), m_hostName(hostName), m_portName(portName)
{
    m_scan.setInterval(ScanIntervalMs);
    // Finds new logs, and growth no rowsLogged call reported.
    connect(&m_scan, &QTimer::timeout, this, [this] {
        scanFolder();
        pump();
    });
    m_notice.setSingleShot(true);
    m_notice.setInterval(NoticeDelayMs);
    connect(&m_notice, &QTimer::timeout, this, [this] {
        m_lookDue = false;
        // Rows entered meanwhile may not be in the file yet and are told of no more:
        // looked at again while the log grows or word came during the wait.
        const bool again = countRows(false) || m_toldWhileWaiting;
        m_toldWhileWaiting = false;
        if (again && m_running)
            m_notice.start();
        pump();
    });
    m_save.setSingleShot(true);
    m_save.setInterval(SaveDelayMs);
    connect(&m_save, &QTimer::timeout, this, &Publisher::savePositions);
    m_status.setSingleShot(true);
    m_status.setInterval(StatusDelayMs);
    connect(&m_status, &QTimer::timeout, this, &Publisher::noticeStatus);

    connect(&m_client, &MqttClient::connected, this, [this] {
        noticeStatus();
        pump();
    });
    connect(&m_client, &MqttClient::disconnected, this, [this] {
        // Tokens in the window belong to the lost link. Sending resumes from acked on the next
        // connection.
        rewind();
        noticeStatus();
    });
    connect(&m_client, &MqttClient::acknowledged, this, &Publisher::onAcknowledged);
    connect(&m_client, &MqttClient::refused, this, [this](const QString &message) {
        rewind();
        noticeStatus();
        emit error(message);
    });
}

Publisher::~Publisher()
{
    stop();
}

void Publisher::start()
{
    // Stopping first lets start also serve as a restart.
    stop();
    if (!m_settings.isOn())
        return;
    QString why;
    const auto address = parseBrokerUrl(m_settings.url, &why);
    if (!address) {
        emit error(QStringLiteral("Publishing to %1 is off: %2").arg(m_settings.url, why));
        return;
    }
    ClientOptions options;
    options.address = *address;
    options.clientId = clientId(m_hostName, m_portName);
    m_prefix = publish::topicPrefix(m_settings, m_hostName, m_portName);
    m_readingTopic = (m_prefix + QStringLiteral("/reading")).toUtf8();
    options.statusTopic = (m_prefix + QStringLiteral("/status")).toUtf8();
    options.user = m_settings.user.toUtf8();
    if (!m_settings.passwordFile.isEmpty()) {
        const auto password = readPasswordFile(m_settings.passwordFile, &why);
        if (!password) {
            emit error(QStringLiteral("Publishing to %1 is off: %2").arg(address->shown(), why));
            return;
        }
        options.password = *password;
    }
    options.caFile = m_settings.caFile;
    options.certFile = m_settings.certFile;
    options.keyFile = m_settings.keyFile;
    // Set before open, because stop, which undoes a failed open, does nothing unless m_running is
    // true.
    m_running = true;
    scanFolder();
    m_scan.start();
    if (!m_client.open(options, &why)) {
        emit error(why);
        stop();
        return;
    }
    noticeStatus();
}

void Publisher::stop()
{
    if (!m_running)
        return;
    // The positions are saved after rewinding and before the logs are dropped, since savePositions
    // works through m_logs.
    m_running = false;
    m_scan.stop();
    m_notice.stop();
    m_lookDue = false;
    m_toldWhileWaiting = false;
    m_client.close();
    rewind();
    savePositions();
    // Each AckedPosition closes its file, which releases its lock.
    m_logs.clear(); // lets go of their locks
    noticeStatus();
}

void Publisher::setSettings(const PublishSettings &settings)
{
    // Equal settings while stopped, for example after a refusal, still start again.
    if (settings == m_settings && m_running)
        return;
    m_settings = settings;
    stop();
    start();
}

qint64 Publisher::waitingRows() const
{
    qint64 waiting = 0;
    for (const auto &log : m_logs)
        waiting += std::max<qint64>(0, log->counted.seq - log->acked.seq);
    return waiting;
}

void Publisher::rowsLogged()
{
    // Only the first call while a look is due queues lookSoon: a burst of 100 rows queues one
    // call, on this object's thread.
    if (!m_lookDue.exchange(true))
        QMetaObject::invokeMethod(this, &Publisher::lookSoon, Qt::QueuedConnection);
}

void Publisher::lookSoon()
{
    // Clearing the flag while stopped lets a later start hear of rows again.
    if (!m_running)
        m_lookDue = false;
    else if (m_notice.isActive())
        m_toldWhileWaiting = true;
    else
        m_notice.start();
}

void Publisher::scanFolder()
{
    bool added = false;
    for (const QString &path : logsIn(m_folder)) {
        if (std::any_of(m_logs.begin(), m_logs.end(), [&](const auto &log) { return log->path == path; }))
            continue;
        auto stored = std::make_unique<AckedPosition>(path);
        // Not added, so the claim is tried again at the next scan.
        if (!stored->claim())
            continue; // another copy of the program publishes it
        auto log = std::make_unique<Log>();
        log->path = path;
        log->run = runName(path);
        log->acked = log->sent = log->counted = stored->position();
        log->stored = std::move(stored);
        m_logs.push_back(std::move(log));
        added = true;
    }
    if (added)
        std::sort(m_logs.begin(), m_logs.end(), [](const auto &a, const auto &b) { return a->path < b->path; });
    countRows(true);
}

bool Publisher::countRows(bool all)
{
    bool grew = false;
    for (size_t i = 0; i < m_logs.size(); ++i) {
        Log &log = *m_logs[i];
        if (!all && !log.growing && i + 1 != m_logs.size())
            continue;
        // Counting starts at counted, so only new bytes are read.
        const LogPosition end = LogRowReader(log.path).end(log.counted);
        log.growing = !(end == log.counted);
        grew |= log.growing;
        log.counted = end;
    }
    if (!m_status.isActive())
        m_status.start();
    return grew;
}

void Publisher::pump()
{
    if (!m_running || !m_client.isConnected())
        return;
    // Oldest log first; within a log, in order.
    for (const auto &each : m_logs) {
        Log &log = *each;
        // Each read asks only for the room left: with 500 rows in flight, at most 12 more.
        while (m_window.size() < size_t(Window) && log.sent.offset < log.counted.offset) {
            const auto rows = LogRowReader(log.path).read(log.sent, Window - int(m_window.size()));
            // Unsent bytes with no readable whole row move pumping on to the next log.
            if (rows.empty())
                break;
            for (const LoggedRow &row : rows) {
                const auto token = m_client.publish(m_readingTopic, payload(log.run, row));
                if (!token)
                    return; // the link is gone: rewound already
                const LogPosition after{row.seq, row.end};
                m_window.push_back({&log, after, *token, false});
                log.sent = after;
            }
        }
        // Only when a log has all its counted rows sent does the next log get the room left.
        if (m_window.size() >= size_t(Window))
            return;
    }
}

void Publisher::rewind()
{
    m_window.clear();
    for (const auto &log : m_logs)
        log->sent = log->acked;
}

void Publisher::onAcknowledged(int token)
{
    // Tokens of unacknowledged messages differ, so at most one entry matches.
    const auto found = std::find_if(m_window.begin(), m_window.end(), [token](const InFlight &f) {
        return f.token == token && !f.acked;
    });
    if (found == m_window.end())
        return;
    found->acked = true;
    // Only what was acknowledged without a gap before it counts.
    while (!m_window.empty() && m_window.front().acked) {
        Log &log = *m_window.front().log;
        log.acked = m_window.front().after;
        log.dirty = true;
        m_window.pop_front();
    }
    // Acks that arrive while a save is pending go out with that save.
    if (!m_save.isActive())
        m_save.start();
    if (!m_status.isActive())
        m_status.start();
    // Refilling only once the window is half empty makes reads come in batches: with 512, only
    // when 256 or fewer are in flight.
    if (m_window.size() <= size_t(Window / 2))
        pump();
}

void Publisher::savePositions()
{
    for (const auto &log : m_logs) {
        // A failed store stays dirty and is tried again at the next save.
        if (log->dirty && log->stored->store(log->acked))
            log->dirty = false;
    }
}

void Publisher::noticeStatus()
{
    const bool connected = m_running && m_client.isConnected();
    const qint64 waiting = waitingRows();
    // Signals only on change. m_shownWaiting starts at -1, so the first call always signals.
    if (connected == m_shownConnected && waiting == m_shownWaiting)
        return;
    m_shownConnected = connected;
    m_shownWaiting = waiting;
    emit statusChanged(connected, waiting);
}

} // namespace publish
