// A profile at work on the model, over a pseudo-terminal: readings one per
// line reach the sheet, queries go out on the clock the test moves, and missed
// replies and unsettled readings reach the log only.

#include "link/core/Acquisition.h"
#include "link/core/InstrumentSession.h"
#include "platform/core/SerialComm.h"
#include "sheet/core/SheetCells.h"
#include "tools/PseudoTerminal.h"

#include "ManualClock.h"

#include <QTest>

namespace {
// Parses the profile text and falls back to a default InstrumentProfile when parsing fails; the
// problems are dropped.
link::InstrumentProfile profileFrom(const QByteArray &text)
{
    const auto read = link::parseProfile(text, QStringLiteral("test.profile"));
    return read.profile.value_or(link::InstrumentProfile{});
}

// Joins a pseudo-terminal, a SerialComm on its slave side, the acquisition model and an
// InstrumentSession on a ManualClock, then records the sheet entries, the log entries, the queries
// sent and the answering signals. Members are built in declaration order, so everything the model
// and session take by reference exists before them.
struct Bench {
    Bench()
    {
        port.setCommPort(pty.slavePath());
        QObject::connect(&model, &Acquisition::recordEntered,
                         [this](const link::EnteredRecord &record) { sheet << record.value + u'|' + record.unit; });
        QObject::connect(&session, &link::InstrumentSession::logOnly, [this](const link::EnteredRecord &record) {
            logOnly << record.value + u'|' + record.unit + u'|' + record.received + u'|' + record.counter;
        });
        QObject::connect(&session, &link::InstrumentSession::notAnswering, [this] { ++notAnswering; });
        QObject::connect(&session, &link::InstrumentSession::answeringAgain, [this] { ++answeringAgain; });
    }

    PseudoTerminal pty;
    sheet::SheetCells cells;
    SerialComm port;
    ManualClock clock;
    Acquisition model{cells, port, clock};
    QList<QByteArray> sent;
    // The session sends through this callback, which only records each query.
    link::InstrumentSession session{model, clock, [this](const QByteArray &query) { sent << query; }};
    QStringList sheet, logOnly;
    int notAnswering = 0;
    int answeringAgain = 0;
};
} // namespace

class TestInstrumentSession : public QObject {
    Q_OBJECT
private slots:
    void queriedBalance();
    void linesWithoutQueryAndBackToFixed();
};

void TestInstrumentSession::queriedBalance()
{
    Bench bench;
    const auto balance = profileFrom("name = B\nformat = line\nstable = S S\nunstable = S D\nquery = SI\\r\\n\n"
                                     "every = 100\ntimeout = 1000\n");
    QVERIFY(balance.asks());
    // Using the profile and then opening the port sends the first query at once.
    bench.session.use(balance);
    bench.model.open();
    QCOMPARE(bench.sent, QList<QByteArray>{"SI\r\n"});

    bench.pty.write("S S     100.00 g\r\n");
    QTRY_COMPARE(bench.sheet, QStringList{"100.00|g"});
    // Moving the clock by the profile's every, 100 ms, sends the next query.
    bench.clock.advance(100);
    QCOMPARE(bench.sent.size(), 2);

    // This reply carries the unsettled marker, so it goes only to the log.
    bench.pty.write("S D      99.98 g\r\n"); // answers the query, but only for the log
    QTRY_COMPARE(bench.logOnly, QStringList{"99.98|g|S D      99.98 g|"});
    QCOMPARE(bench.sheet.size(), 1);
    QVERIFY(!bench.session.pacer()->awaitingReply());

    // After 100 ms the next query goes out. Each 1000 ms timeout with no reply then sends another
    // query and logs TIMEOUT, so three misses give 2 + 4 = 6 queries sent and 1 + 3 = 4 log
    // entries. notAnswering fires once, not once per miss.
    bench.clock.advance(100 + 3 * 1000); // three queries unanswered
    QCOMPARE(bench.sent.size(), 6);
    QCOMPARE(bench.logOnly.size(), 4);
    QCOMPARE(bench.logOnly.last(), QStringLiteral("TIMEOUT|||"));
    QCOMPARE(bench.notAnswering, 1);
    QCOMPARE(bench.sheet.size(), 1); // a missed reply enters nothing
    QCOMPARE(bench.answeringAgain, 0);

    // A settled reply enters the sheet again and fires answeringAgain once.
    bench.pty.write("S S    101.00 g\r\n"); // replies resume
    QTRY_COMPARE(bench.sheet.size(), 2);
    QCOMPARE(bench.answeringAgain, 1);
    QCOMPARE(bench.notAnswering, 1);

    // Closing the port stops the queries and leaves no alarm set on the clock.
    bench.model.close();
    bench.clock.advance(10'000);
    QCOMPARE(bench.sent.size(), 6);
    QCOMPARE(bench.clock.activeAlarms(), 0);

    // Another profile, unasked: nothing more is sent, before or after a reading.
    bench.session.use(link::fixedRecordProfile());
    bench.model.open();
    // The fixed record ends with CR, and its unit keeps the trailing blanks.
    bench.pty.write("DCV   +12.345 mV    \r");
    QTRY_COMPARE(bench.sheet.size(), 3);
    bench.clock.advance(10'000);
    QCOMPARE(bench.sent.size(), 6);
    QCOMPARE(bench.logOnly.size(), 4);
}

void TestInstrumentSession::linesWithoutQueryAndBackToFixed()
{
    Bench bench;
    bench.session.use(profileFrom("name = L\nformat = line\nlabel = T1\n"));
    bench.model.open();
    // Only lines with T1 count: the line with only T2 enters nothing, and T1 with no number enters
    // ERR.
    bench.pty.write("T0: 1 C T1: 23.5 C\r\nT2: 7 C\r\nT1: --\r\n");
    QTRY_COMPARE(bench.sheet, (QStringList{"23.5|C", "ERR|"}));
    QVERIFY(bench.sent.isEmpty());

    // qWait lets the partial bytes arrive; the framer must drop them when the profile changes, so
    // the next record is not joined to them.
    bench.pty.write("T1: 2"); // half a line, forgotten with the change of profile
    QTest::qWait(50);
    bench.session.use(link::fixedRecordProfile());
    bench.pty.write("DCV   +12.345 mV    \r");
    QTRY_COMPARE(bench.sheet.size(), 3);
    QCOMPARE(bench.sheet.last(), QStringLiteral("+12.345|mV    "));
}

QTEST_GUILESS_MAIN(TestInstrumentSession)
#include "tst_instrumentsession.moc"
