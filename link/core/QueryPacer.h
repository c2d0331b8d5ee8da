#pragma once
// Asks the instrument for a reading every period while the port is open, one
// query at a time: the next goes out once the period has passed and the reply
// came, or its wait ran out. A reply that completes a record past its period
// sends the next query at once, from the same call, so the round trip costs
// the instrument's time, not ours.

#include "platform/core/Clock.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace link {

class QueryPacer {
public:
    static constexpr qint64 MinPeriodMs = 10;
    static constexpr qint64 MaxPeriodMs = 24LL * 60 * 60 * 1000;
    static constexpr qint64 DefaultTimeoutMs = 1000;
    // Missed replies in a row after which the instrument is said not to answer.
    static constexpr int SilentLimit = 3;

    struct Events {
        std::function<void(const QByteArray &query)> send;
        std::function<void()> timedOut;     // a query went unanswered
        std::function<void()> notAnswering; // the SilentLimit-th in a row
    };

    QueryPacer(timing::Clock &clock, QByteArray query, qint64 periodMs, qint64 timeoutMs, Events events);

    // The port opened: the first query goes out now.
    void start();
    // The port closed: nothing more is sent or awaited.
    void stop();
    // A record came in. Without a query waiting it changes nothing.
    void recordReceived();

    bool awaitingReply() const { return m_awaiting; }
    int missedInARow() const { return m_missed; }

private:
    void send();
    void sendWhenDue();
    void ring();

    timing::Clock &m_clock;
    QByteArray m_query;
    qint64 m_periodNs;
    qint64 m_timeoutMs;
    Events m_events;
    std::unique_ptr<timing::Alarm> m_alarm; // the reply's wait, or the next query's time
    qint64 m_sentAtNs = 0;
    int m_missed = 0;
    bool m_running = false;
    bool m_awaiting = false;
};

// The bytes of a query written as text with the escapes \r, \n, \t and \\;
// nullopt for another escape, a lone backslash or a character beyond Latin-1.
std::optional<QByteArray> queryBytes(const QString &text);

} // namespace link
