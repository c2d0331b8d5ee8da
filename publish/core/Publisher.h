#pragma once
// Publishes every row of the readings logs in a folder, oldest log first,
// each row once acknowledged by the broker, in log order. The logs are the
// outbox: at most Window rows are read and waiting for the broker's answer,
// and the acknowledged position of each log is kept on disk beside it, at
// most SaveDelayMs after the answer. After any end of the program, link or
// broker, sending goes on from there (a row may come twice: at least once).

#include "publish/core/MqttClient.h"
#include "publish/core/Outbox.h"
#include "publish/core/PublishSettings.h"
#include "record/core/ReadingsLog.h"

#include <QObject>
#include <QTimer>

#include <atomic>

#include <deque>
#include <memory>
#include <vector>

namespace publish {

class Publisher : public QObject {
    Q_OBJECT
public:
    static constexpr int Window = 512;
    static_assert(Window <= MqttClient::MaxWaiting);
    static constexpr int SaveDelayMs = 200;
    // The count of waiting rows is said at most this often: a person reads it, a window repaints it.
    static constexpr int StatusDelayMs = 1000;
    static constexpr int ScanIntervalMs = 2000; // the safety net beside rowsLogged()
    // A row is in the log's file at most WriteDelayMs after its entry, a little later on a busy machine.
    static constexpr int NoticeDelayMs = int(record::ReadingsLog::WriteDelayMs) + 30;

    // hostName and portName make the default topic prefix and the client id.
    Publisher(const PublishSettings &settings, const QString &logFolder, const QString &hostName,
              const QString &portName, QObject *parent = nullptr);
    ~Publisher() override;

    // Starts, or starts again after a refusal. Nothing happens when the settings say off.
    void start();
    // Stores the positions, says "offline" and disconnects.
    void stop();
    // Starts again when they differ.
    void setSettings(const PublishSettings &settings);
    // How often the folder is looked through for what no word told of.
    void setScanInterval(int ms) { m_scan.setInterval(ms); }

    bool isConnected() const { return m_client.isConnected(); }
    // Logged rows not yet acknowledged.
    qint64 waitingRows() const;
    QString topicPrefix() const { return m_prefix; }

    // A row was entered for the log. Any thread, at every record: while a look
    // at the logs is due, nothing more is handed over.
    void rowsLogged();

signals:
    void statusChanged(bool connected, qint64 waitingRows);
    // One sentence naming the broker and the reason; publishing waits for start() or new settings.
    void error(const QString &message);

private:
    struct Log {
        QString path;
        QString run;
        std::unique_ptr<AckedPosition> stored;
        LogPosition acked, sent, counted;
        bool dirty = false;
        bool growing = false; // it grew at the last look: looked at again at each notice
    };
    struct InFlight {
        Log *log;
        LogPosition after;
        int token;
        bool acked;
    };

    void lookSoon();
    void scanFolder();
    // Whether a log grew.
    bool countRows(bool all);
    void pump();
    void rewind();
    void onAcknowledged(int token);
    void savePositions();
    void noticeStatus();

    PublishSettings m_settings;
    const QString m_folder, m_hostName, m_portName;
    QString m_prefix;
    QByteArray m_readingTopic;
    // Its timers and client are its children: moved to another thread, they go with it.
    MqttClient m_client{this};
    std::vector<std::unique_ptr<Log>> m_logs; // oldest first
    std::deque<InFlight> m_window;
    bool m_running = false;
    std::atomic<bool> m_lookDue{false}; // word handed over, the look not yet begun
    bool m_toldWhileWaiting = false;
    QTimer m_scan{this}, m_notice{this}, m_save{this}, m_status{this};
    bool m_shownConnected = false;
    qint64 m_shownWaiting = -1;
};

} // namespace publish
