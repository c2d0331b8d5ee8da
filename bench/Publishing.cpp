// Publishing to a broker on this machine: a backlog of a million logged rows
// delivered, beside a bare client of the same library sending the same
// payloads at QoS 1; and readings logged at 4,388 a second, with how far the
// acknowledged position on disk falls behind the log.

#include "bench/Figures.h"
#include "bench/Groups.h"
#include "link/core/EnteredRecord.h"
#include "publish/core/Outbox.h"
#include "publish/core/Payload.h"
#include "publish/core/Publisher.h"
#include "record/core/LogFormat.h"
#include "record/core/LogWriter.h"

#include "Broker.h"

#include <MQTTAsync.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

// The publisher and the bare client both send this many rows, so their rates are taken over the
// same count.
constexpr int Backlog = 1000000;
constexpr int PacedRate = 4388;
// The paced log gets PacedRate * PacedSeconds = 43,880 rows in all.
constexpr int PacedSeconds = 10;

link::EnteredRecord reading(int n)
{
    link::EnteredRecord record;
    // Every field follows from n alone: the time steps 228 ms per 1,000 records in whole ms, row
    // cycles 1 to 400, col 1 to 100, value runs from -10.0000 to 9.9990 (n = 12345 gives 2345 /
    // 1000, "2.3450"), and counter holds n itself.
    record.msecsSinceEpoch = 1765600000000LL + n * 228LL / 1000;
    record.row = n % 400 + 1;
    record.col = n % 100 + 1;
    record.value = QString::number((n % 20000 - 10000) / 1000.0, 'f', 4);
    record.unit = QStringLiteral("V");
    record.counter = QString::number(n);
    record.received = QStringLiteral("DCV   ") + record.value + QStringLiteral(" V    ");
    return record;
}

void appendRows(QFile &log, int first, int count, record::TimeText &time)
{
    // The header goes in only while the file is empty, so repeated calls add rows under one
    // header; the flush puts the bytes in the file at once for a reader of it.
    QByteArray bytes = log.size() == 0 ? record::LogHeader : QByteArray();
    for (int n = first; n < first + count; ++n)
        record::appendRow(bytes, reading(n), time);
    log.write(bytes);
    log.flush();
}

// Sleeps between looks: a loop that spun on processEvents() took a core from the
// publisher's library and the broker, which the bare client's wait does not.
void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer look;
    bool late = false;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        late = clock.elapsed() > timeoutMs;
        if (done() || late)
            loop.quit();
    });
    // A condition already met returns before any event loop runs; otherwise it is checked every 20
    // ms, and the throw comes only when the timeout has passed and it is still unmet.
    if (done())
        return;
    look.start(20);
    loop.exec();
    if (late && !done())
        throw std::runtime_error("publishing did not finish");
}

// Rows a second.
double publisherBacklog(const Broker &broker, const QString &folder)
{
    publish::PublishSettings settings;
    settings.url = broker.url();
    publish::Publisher publisher(settings, folder, QStringLiteral("bench"), QStringLiteral("backlog"));
    QElapsedTimer clock;
    // The clock starts before start(), so the rate includes connecting; it stops once connected
    // with no rows waiting, and a delivery of 40 s gives 1,000,000 / 40 = 25,000 rows/s.
    clock.start();
    publisher.start();
    waitUntil([&] { return publisher.isConnected() && publisher.waitingRows() == 0; }, 600000);
    return Backlog / (double(clock.nsecsElapsed()) / 1e9);
}

// The same payloads through the library alone, as many waiting for the
// broker's answer as the publisher lets wait. Rows a second.
double bareClient(const Broker &broker, const QString &logPath)
{
    std::vector<QByteArray> payloads;
    const QString run = publish::runName(logPath);
    const publish::LogRowReader reader(logPath);
    publish::LogPosition at;
    // The first 20,000 rows are read from the log 1,000 at a time, each read going on from the
    // last row's seq and end; the sends below cycle through them.
    while (payloads.size() < 20000) {
        const auto rows = reader.read(at, 1000);
        for (const auto &row : rows)
            payloads.push_back(publish::payload(run, row));
        at = {rows.back().seq, rows.back().end};
    }
    // Shared is touched by the library's callbacks as well as by this function, so every access
    // holds the mutex; answered wakes the waits for connecting, for a free slot and for the last
    // acknowledgement.
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        int waiting = 0;
        bool connected = false;
    } shared;
    MQTTAsync client = nullptr;
    const QByteArray uri = QStringLiteral("tcp://127.0.0.1:%1").arg(broker.port()).toUtf8();
    MQTTAsync_create(&client, uri.constData(), "bare-bench", MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.cleansession = 0;
    // The context pointer is how the capture-less callbacks reach shared.
    options.context = &shared;
    options.onSuccess = [](void *context, MQTTAsync_successData *) {
        auto *s = static_cast<Shared *>(context);
        std::lock_guard<std::mutex> lock(s->mutex);
        s->connected = true;
        s->answered.notify_all();
    };
    MQTTAsync_connect(client, &options);
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        if (!shared.answered.wait_for(lock, std::chrono::seconds(20), [&] { return shared.connected; }))
            throw std::runtime_error("the bare client did not connect");
    }
    QElapsedTimer clock;
    clock.start();
    // Before each send the loop waits until fewer than Publisher::Window sends are unanswered,
    // then counts this one; each QoS 1 success callback takes one off, so at most Window are
    // outstanding.
    for (int n = 0; n < Backlog; ++n) {
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.answered.wait(lock, [&] { return shared.waiting < publish::Publisher::Window; });
            ++shared.waiting;
        }
        const QByteArray &payload = payloads[n % payloads.size()];
        MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
        response.context = &shared;
        response.onSuccess = [](void *context, MQTTAsync_successData *) {
            auto *s = static_cast<Shared *>(context);
            std::lock_guard<std::mutex> lock(s->mutex);
            --s->waiting;
            s->answered.notify_all();
        };
        MQTTAsync_send(client, "bench/bare/reading", int(payload.size()), payload.constData(), 1, 0, &response);
    }
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        // The clock stops only after every send was answered, so the rate counts acknowledged
        // messages.
        shared.answered.wait(lock, [&] { return shared.waiting == 0; });
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    MQTTAsync_disconnect(client, nullptr);
    MQTTAsync_destroy(&client);
    return Backlog / seconds;
}

// The longest time, in ms, that a logged row waited before its
// acknowledgement was on disk, at 4,388 rows a second.
double pacedLag(const Broker &broker, const QString &folder)
{
    // A second log beside the backlog's in the same folder; opening it WriteOnly starts it empty.
    QFile log(folder + QStringLiteral("/readings-2026-12-13T10-00-00.csv"));
    if (!log.open(QIODevice::WriteOnly))
        throw std::runtime_error("the log cannot be written");
    publish::PublishSettings settings;
    settings.url = broker.url();
    publish::Publisher publisher(settings, folder, QStringLiteral("bench"), QStringLiteral("paced"));
    publisher.start();
    // Rows are written only once the publisher is connected, so connecting is not counted as lag.
    waitUntil([&] { return publisher.isConnected(); }, 20000);
    record::TimeText time;
    std::vector<qint64> writtenAt; // by row, ms
    QElapsedTimer clock;
    clock.start();
    double worst = 0;
    const auto storedRows = [&] {
        QFile position(publish::positionPathFor(log.fileName()));
        // The first number in the position file kept for this log, or 0 while that file cannot be
        // opened.
        return position.open(QIODevice::ReadOnly) ? position.readAll().simplified().split(' ').value(0).toLongLong() : 0;
    };
    const qint64 total = qint64(PacedRate) * PacedSeconds;
    while (storedRows() < total) {
        // Rows due by now at 4,388 a second, capped at the total: at 500 ms, 500 * 4388 / 1000 =
        // 2,194.
        const qint64 due = std::min(total, clock.elapsed() * PacedRate / 1000);
        if (qint64(writtenAt.size()) < due) {
            // The rows not yet written are appended, numbered on from the last one, all stamped
            // with the same time, and then the publisher is told that rows were logged.
            appendRows(log, int(writtenAt.size()) + 1, int(due - writtenAt.size()), time);
            writtenAt.resize(due, clock.elapsed());
            publisher.rowsLogged();
        }
        const qint64 stored = storedRows();
        // writtenAt[stored] is the first row not yet acknowledged on disk, so its wait so far is
        // the current lag, and the largest one seen is kept.
        if (stored < qint64(writtenAt.size()))
            worst = std::max(worst, double(clock.elapsed() - writtenAt[stored]));
        // Lets this thread's pending events run for up to 2 ms on each pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        // Gives up 60 s after the last row was due.
        if (clock.elapsed() > PacedSeconds * 1000 + 60000)
            throw std::runtime_error("the paced rows were not all acknowledged");
    }
    return worst;
}

bool measurePublishing(const BenchOptions &options)
{
    Comparison backlog(QStringLiteral("A backlog of 1,000,000 logged rows delivered"), QStringLiteral("rows/s"),
                       {QStringLiteral("bare client, same payloads, QoS 1")});
    Figure lag(QStringLiteral("At 4,388 rows/s, acknowledged position on disk behind the log"), QStringLiteral("ms"));
    for (int run = 0; run < options.runsOr(1); ++run) {
        // Each run has its own broker home and its own log folder, so no run sees another run's
        // messages or positions.
        QTemporaryDir home, logs;
        Broker broker(home.path());
        if (!broker.start())
            throw std::runtime_error("mosquitto does not start");
        QFile log(logs.filePath(QStringLiteral("readings-2026-12-13T09-30-05.csv")));
        if (!log.open(QIODevice::WriteOnly))
            throw std::runtime_error("the log cannot be written");
        record::TimeText time;
        // 100 appends of 10,000 rows make the 1,000,000-row backlog, and the file is closed before
        // either sender reads it.
        for (int first = 1; first <= Backlog; first += 10000)
            appendRows(log, first, 10000, time);
        log.close();
        const double program = publisherBacklog(broker, logs.path());
        const double floor = bareClient(broker, log.fileName());
        backlog.add(program, {floor});
        lag.add(pacedLag(broker, logs.path()));
    }
    bool met = backlog.report(QStringLiteral(">= 20,000 rows/s and >= 0.5 of the bare client"),
                              backlog.program() >= 20000 && backlog.ratio() >= 0.5, false);
    met &= lag.report(QStringLiteral("<= 1000 ms"), lag.largest() <= 1000);
    return met;
}

const bool registered = registerGroup({60, QStringLiteral("publishing"),
                                       QStringLiteral("a backlog to an MQTT broker, and readings published as logged"),
                                       &measurePublishing});

} // namespace
