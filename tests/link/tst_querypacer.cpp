// Timed queries on a clock the test moves: which queries go out when, which
// replies are missed, and when the instrument is said not to answer.

#include "link/core/QueryPacer.h"

#include "ManualClock.h"

#include <QTest>

using Times = QList<qint64>;

namespace {
// An instrument that answers the n-th query after replyDelays[n] ms (-1: never;
// past the list's end: never), on the same clock.
struct Bench {
    // Members are built in the order they are declared: clock first, then delays, reply and pacer,
    // so the clock exists before the alarm and the pacer use it. The reply alarm calls into the
    // pacer only when it fires, after construction.
    Bench(qint64 periodMs, qint64 timeoutMs, Times replyDelays)
        : delays(std::move(replyDelays))
        , reply(clock.makeAlarm([this] {
            replies << clock.monotonicMs();
            pacer.recordReceived();
        }))
        , pacer(clock, "READ?\n", periodMs, timeoutMs,
                {[this](const QByteArray &query) {
                     // Every query must be the text the pacer was built with.
                     QCOMPARE(query, QByteArray("READ?\n"));
                     // sent.size() is the number of this query, read before it is recorded.
                     // QList::value gives -1 past the list's end, so that query is never answered.
                     const qint64 delay = delays.value(sent.size(), -1);
                     sent << clock.monotonicMs();
                     // The reply comes delay ms after the query, on the same clock.
                     if (delay >= 0)
                         reply->start(delay);
                 },
                 [this] { timeouts << clock.monotonicMs(); },
                 [this] { silentAt << clock.monotonicMs(); }})
    {
    }

    ManualClock clock;
    Times delays;
    std::unique_ptr<timing::Alarm> reply;
    link::QueryPacer pacer;
    Times sent, replies, timeouts, silentAt;
};
} // namespace

class TestQueryPacer : public QObject {
    Q_OBJECT
private slots:
    void timeline_data();
    void timeline();
    void nextQueryLeavesWithTheLateReply();
    void unaskedRecordChangesNothing();
    void stopEndsEveryWait();
    void queryText_data();
    void queryText();
};

void TestQueryPacer::timeline_data()
{
    QTest::addColumn<qint64>("period");
    QTest::addColumn<qint64>("timeout");
    QTest::addColumn<Times>("replyDelays");
    QTest::addColumn<qint64>("runFor");
    QTest::addColumn<Times>("sent");
    QTest::addColumn<Times>("timeouts");
    QTest::addColumn<Times>("silentAt");

    QTest::newRow("quick replies keep the period")
        << qint64(100) << qint64(1000) << Times{5, 5, 5, 5} << qint64(350) << Times{0, 100, 200, 300} << Times{}
        << Times{};
    // Period 10, replies after 40: no query goes out before the previous reply, so queries leave
    // at 0, 40 and 80.
    QTest::newRow("slow replies set the pace")
        << qint64(10) << qint64(1000) << Times{40, 40, 40} << qint64(100) << Times{0, 40, 80} << Times{} << Times{};
    // With period 100 and timeout 1000: query 0 is answered at 5 and query 1 leaves at 100. That
    // one is never answered, so it times out at 1100, and query 2 goes out at that moment.
    QTest::newRow("a missed reply waits out its timeout")
        << qint64(100) << qint64(1000) << Times{5, -1, 5} << qint64(1150) << Times{0, 100, 1100} << Times{1100}
        << Times{};
    // A timeout at 1000 does not bring the next query forward; it still waits for the period, at
    // 5000.
    QTest::newRow("timeout shorter than the period")
        << qint64(5000) << qint64(1000) << Times{-1, 5} << qint64(6000) << Times{0, 5000} << Times{1000} << Times{};
    // Every miss times out, but "not answering" is said once, at 3000, after the third miss in a
    // row.
    QTest::newRow("three missed in a row: not answering, once")
        << qint64(100) << qint64(1000) << Times{-1, -1, -1, -1} << qint64(4500) << Times{0, 1000, 2000, 3000, 4000}
        << Times{1000, 2000, 3000, 4000} << Times{3000};
    // An answer at 2005 resets the count, so two misses on each side never reach three.
    QTest::newRow("misses apart never count as three")
        << qint64(100) << qint64(1000) << Times{-1, -1, 5, -1, -1, 5} << qint64(4300)
        << Times{0, 1000, 2000, 2100, 3100, 4100, 4200} << Times{1000, 2000, 3100, 4100} << Times{};
    // The answer at 3105 resets the count; three more misses say it again at 6100.
    QTest::newRow("answering again, silent again: said again")
        << qint64(100) << qint64(1000) << Times{-1, -1, -1, 5, -1, -1, -1} << qint64(6200)
        << Times{0, 1000, 2000, 3000, 3100, 4100, 5100, 6100} << Times{1000, 2000, 3000, 4100, 5100, 6100}
        << Times{3000, 6100};
}

void TestQueryPacer::timeline()
{
    QFETCH(qint64, period);
    QFETCH(qint64, timeout);
    QFETCH(Times, replyDelays);
    QFETCH(qint64, runFor);
    Bench bench(period, timeout, replyDelays);
    bench.pacer.start();
    bench.clock.advance(runFor);
    // QTEST compares against the named column of the current row.
    QTEST(bench.sent, "sent");
    QTEST(bench.timeouts, "timeouts");
    QTEST(bench.silentAt, "silentAt");
}

// A reply's last character past the period: the next query goes out from
// the call that took the reply, with no time in between.
void TestQueryPacer::nextQueryLeavesWithTheLateReply()
{
    ManualClock clock;
    QList<qint64> sentNs;
    // Only the send callback is given; the timeout and silence callbacks are left empty.
    link::QueryPacer pacer(clock, "D\r", 10, 1000, {[&](const QByteArray &) { sentNs << clock.monotonicNs(); }, {}, {}});
    pacer.start();
    // 12.345678 ms is past the 10 ms period, so the next query is already due when the reply ends.
    clock.advanceNs(12'345'678);
    pacer.recordReceived();
    QCOMPARE(sentNs, (QList<qint64>{0, 12'345'678}));
    // The query sent with the reply now awaits its own answer.
    QVERIFY(pacer.awaitingReply());
}

void TestQueryPacer::unaskedRecordChangesNothing()
{
    Bench bench(100, 1000, {5});
    // Before start() a record neither sends nor schedules anything.
    bench.pacer.recordReceived(); // before the port opened
    QCOMPARE(bench.sent, Times{});
    bench.pacer.start();
    bench.clock.advance(50); // replied at 5
    // A record with no query waiting leaves the timing alone: the next query still goes at 100,
    // not at once.
    bench.pacer.recordReceived(); // a reading sent unasked
    bench.clock.advance(10);
    QCOMPARE(bench.sent, Times{0});
    bench.clock.advance(50);
    QCOMPARE(bench.sent, (Times{0, 100}));
}

void TestQueryPacer::stopEndsEveryWait()
{
    // Stop is checked while awaiting a reply that never comes, and while waiting for the next
    // query after a reply.
    for (const Times &delays : {Times{}, Times{5}}) {
        Bench bench(100, 1000, delays);
        bench.pacer.start();
        bench.clock.advance(50); // awaiting the reply, or the next query's time
        bench.pacer.stop();
        bench.pacer.recordReceived();
        bench.clock.advance(10'000);
        QCOMPARE(bench.sent, Times{0});
        QCOMPARE(bench.timeouts, Times{});
        // stop() leaves no alarm behind, so nothing can fire later.
        QCOMPARE(bench.clock.activeAlarms(), 0);
        bench.pacer.start(); // opened again: the count of misses starts over
        // start() sends at once, at the clock's current time, 10 050.
        QCOMPARE(bench.sent, (Times{0, 10'050}));
    }
}

void TestQueryPacer::queryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("SCPI") << "READ?\\n" << true << QByteArray("READ?\n");
    QTest::newRow("CR LF") << "SI\\r\\n" << true << QByteArray("SI\r\n");
    QTest::newRow("tab and backslash") << "A\\tB\\\\C" << true << QByteArray("A\tB\\C");
    QTest::newRow("no escapes") << "D" << true << QByteArray("D");
    // An unknown escape, a trailing backslash, or a character outside Latin-1 gives no bytes.
    QTest::newRow("unknown escape") << "READ?\\x" << false << QByteArray();
    QTest::newRow("lone backslash at the end") << "READ?\\" << false << QByteArray();
    QTest::newRow("beyond Latin-1") << "測定" << false << QByteArray();
}

void TestQueryPacer::queryText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // Returns an optional: it is empty for text that cannot be sent.
    const auto bytes = link::queryBytes(text);
    QCOMPARE(bytes.has_value(), valid);
    if (valid)
        QTEST(*bytes, "bytes");
}

QTEST_GUILESS_MAIN(TestQueryPacer)
#include "tst_querypacer.moc"
