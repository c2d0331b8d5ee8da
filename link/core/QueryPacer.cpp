/*
 * Keeps one query outstanding at a time on a single alarm. send() starts the reply's timeout, and
 * a reply or a timeout clears m_awaiting. sendWhenDue() then either sends at once or re-arms the
 * same alarm for the rest of the period, so ring() tells a timeout from a due time by m_awaiting
 * alone. queryBytes turns a typed query with escapes into the bytes sent.
 */
#include "link/core/QueryPacer.h"

namespace link {

QueryPacer::QueryPacer(timing::Clock &clock, QByteArray query, qint64 periodMs, qint64 timeoutMs, Events events)
    : m_clock(clock)
    , m_query(std::move(query))
    , m_periodNs(periodMs * 1'000'000)
    , m_timeoutMs(timeoutMs)
    , m_events(std::move(events))
    , m_alarm(clock.makeAlarm([this] { ring(); }))
{
}

void QueryPacer::start()
{
    m_running = true;
    m_missed = 0;
    send();
}

void QueryPacer::stop()
{
    m_running = false;
    m_awaiting = false;
    m_alarm->stop();
}

void QueryPacer::recordReceived()
{
    if (!m_running || !m_awaiting)
        return;
    m_awaiting = false;
    m_missed = 0;
    sendWhenDue();
}

void QueryPacer::send()
{
    m_sentAtNs = m_clock.monotonicNs();
    m_awaiting = true;
    m_alarm->start(m_timeoutMs);
    if (m_events.send)
        m_events.send(m_query);
}

void QueryPacer::sendWhenDue()
{
    // Rounds the wait up to whole milliseconds so the alarm never fires before the period is over:
    // 1,500,000 ns left gives (1,500,000 + 999,999) / 1,000,000 = 2 ms.
    const qint64 leftNs = m_sentAtNs + m_periodNs - m_clock.monotonicNs();
    if (leftNs <= 0)
        send();
    else
        m_alarm->start((leftNs + 999'999) / 1'000'000);
}

void QueryPacer::ring()
{
    if (!m_running)
        return;
    if (!m_awaiting) {
        send();
        return;
    }
    m_awaiting = false;
    ++m_missed;
    if (m_events.timedOut)
        m_events.timedOut();
    // Equality rather than at-least makes notAnswering fire once per run of misses, at the third;
    // later misses only report timedOut.
    if (m_missed == SilentLimit && m_events.notAnswering)
        m_events.notAnswering();
    // A callback above may have called stop().
    if (m_running)
        sendWhenDue();
}

std::optional<QByteArray> queryBytes(const QString &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() > 0xff)
            return std::nullopt;
        if (c != u'\\') {
            bytes.append(char(c.unicode()));
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case 'r':
            bytes.append('\r');
            break;
        case 'n':
            bytes.append('\n');
            break;
        case 't':
            bytes.append('\t');
            break;
        case '\\':
            bytes.append('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return bytes;
}

} // namespace link
