/*
 * Puts a chosen instrument profile to work on the acquisition model. use() installs the matching
 * framer and, for a profile that asks, a QueryPacer that sends queries through the send callback.
 * The model's opened and closed signals start and stop that pacer. Each entered record or
 * unsettled reading counts as a reply, and m_silent pairs each notAnswering with one later
 * answeringAgain.
 */
#include "link/core/InstrumentSession.h"

#include "link/core/Acquisition.h"
#include "link/core/LineRecordFramer.h"
#include "platform/core/Clock.h"

namespace link {

InstrumentSession::InstrumentSession(Acquisition &model, timing::Clock &clock, Send send, QObject *parent)
    : QObject(parent), m_model(model), m_clock(clock), m_send(std::move(send)), m_profile(fixedRecordProfile())
{
    connect(&m_model, &Acquisition::opened, this, [this] {
        if (m_pacer)
            m_pacer->start();
    });
    connect(&m_model, &Acquisition::closed, this, [this] {
        if (m_pacer)
            m_pacer->stop();
    });
}

InstrumentSession::~InstrumentSession() = default;

void InstrumentSession::use(const InstrumentProfile &profile)
{
    m_profile = profile;
    m_pacer.reset();
    if (m_silent) {
        m_silent = false;
        emit answeringAgain(); // nothing is said of a profile no longer used
    }
    // Listened to only while asking: the model fills an entered record's
    // fields only for a listener.
    disconnect(m_replies);
    if (profile.format == RecordFormat::Line)
        m_model.setFramer(std::make_unique<LineRecordFramer>(
            profile.line, [this](const QString &received, const Reading &reading) { onUnsettled(received, reading); }));
    else
        m_model.setFramer(std::make_unique<FixedRecordFramer>());
    // A profile whose instrument sends unasked needs no pacer and no reply listener.
    if (!profile.asks())
        return;
    QueryPacer::Events events;
    events.send = [this](const QByteArray &query) { m_send(query); };
    // A missed reply goes only to the log, as a TIMEOUT row with row and column 0.
    events.timedOut = [this] {
        EnteredRecord row = logRow();
        row.value = QStringLiteral("TIMEOUT");
        emit logOnly(row);
    };
    events.notAnswering = [this] {
        m_silent = true;
        emit notAnswering();
    };
    m_pacer = std::make_unique<QueryPacer>(m_clock, profile.query, profile.everyMs, profile.timeoutMs, events);
    m_replies = connect(&m_model, &Acquisition::recordEntered, this, [this] { replied(); });
    // On a port that is already open the pacer starts at once; otherwise the opened signal starts
    // it.
    if (m_model.isOpen())
        m_pacer->start();
}

EnteredRecord InstrumentSession::logRow() const
{
    EnteredRecord row;
    row.msecsSinceEpoch = m_clock.msecsSinceEpoch();
    return row;
}

void InstrumentSession::onUnsettled(const QString &received, const Reading &reading)
{
    EnteredRecord row = logRow();
    row.value = shownValue(reading.value, m_model.decimalPeriod());
    row.unit = reading.unit;
    row.received = received;
    emit logOnly(row);
    // An unsettled reply is still a reply for the pacer, so it is not counted as missed.
    replied();
}

void InstrumentSession::replied()
{
    if (m_pacer)
        m_pacer->recordReceived();
    // Clears the flag on the first reply, so answeringAgain is emitted once per notAnswering.
    if (m_silent) {
        m_silent = false;
        emit answeringAgain();
    }
}

} // namespace link
