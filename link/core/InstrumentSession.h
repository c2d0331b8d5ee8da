#pragma once
// An instrument profile at work on the model: its framer, and, for an
// instrument that must be asked, the pacer that asks it while the port is
// open. What goes to the log but not into the sheet (a missed reply, an
// unsettled reading) comes out of logOnly(), in the form of an entered record.

#include "link/core/EnteredRecord.h"
#include "link/core/InstrumentProfile.h"
#include "link/core/QueryPacer.h"
#include "link/core/ReadingRecord.h"

#include <QObject>
#include <functional>
#include <memory>

class Acquisition;

namespace timing {
class Clock;
}

namespace link {

class InstrumentSession : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray &query)>;

    // send writes a query to the port.
    InstrumentSession(Acquisition &model, timing::Clock &clock, Send send, QObject *parent = nullptr);
    ~InstrumentSession() override;

    // Takes effect at once, also on an open port (which starts a new stream).
    void use(const InstrumentProfile &profile);
    const InstrumentProfile &profile() const { return m_profile; }
    const QueryPacer *pacer() const { return m_pacer.get(); }

signals:
    // A row for the log only: value "TIMEOUT" for a missed reply; for an
    // unsettled reading its value and unit, the line as received (whose
    // marker shows it unsettled), and no counter, since it was not counted.
    // Row and column are 0: no cell was written.
    void logOnly(const link::EnteredRecord &record);
    // Replies missed QueryPacer::SilentLimit times in a row.
    void notAnswering();
    // A reply came after notAnswering.
    void answeringAgain();

private:
    EnteredRecord logRow() const;
    void onUnsettled(const QString &received, const Reading &reading);
    void replied();

    Acquisition &m_model;
    timing::Clock &m_clock;
    Send m_send;
    InstrumentProfile m_profile;
    std::unique_ptr<QueryPacer> m_pacer;
    QMetaObject::Connection m_replies;
    bool m_silent = false; // notAnswering was said, and no reply came since
};

} // namespace link
