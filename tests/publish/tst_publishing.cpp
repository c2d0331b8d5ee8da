// Publishing to a broker of the test's own: nothing lost when the broker goes
// away or the program is killed, refusals said once, TLS, topics.

#include "Broker.h"
#include "InOrder.h"
#include "LogRows.h"
#include "publish/core/Outbox.h"
#include "publish/core/Publisher.h"
#include "publish/core/PublisherThread.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace publish;

namespace {
const QString Run1 = QStringLiteral("readings-2026-12-13T09-30-05");
const QString Run2 = QStringLiteral("readings-2026-12-13T10-00-00");

bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool done = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                      && process.exitCode() == 0;
    if (!done)
        qWarning("%s failed: %s", qPrintable(program), process.readAll().constData());
    return done;
}

// By run, the seq of each message in the order of arrival; and whether each
// message's fields are those of the row logged with that seq.
struct Arrived {
    QMap<QString, QList<qint64>> seqs;
    QStringList wrong;
};

Arrived arrived(const QList<QByteArray> &lines, const QByteArray &topic)
{
    Arrived result;
    for (const QByteArray &line : lines) {
        if (!line.startsWith(topic + ' ')) {
            result.wrong << QString::fromUtf8(line);
            continue;
        }
        const QJsonObject message = QJsonDocument::fromJson(line.mid(topic.size() + 1)).object();
        const qint64 seq = message.value("seq").toInteger();
        const link::EnteredRecord logged = reading(int(seq));
        if (message.value("value").toString() != logged.value || message.value("counter").toString() != logged.counter
            || message.value("number").toDouble() != seq / 1000.0 || message.value("unit").toString() != "V")
            result.wrong << QString::fromUtf8(line);
        result.seqs[message.value("run").toString()] << seq;
    }
    return result;
}

// The acknowledged row stored beside a log, read while a publisher holds it.
qint64 storedSeq(const QString &log)
{
    QFile position(positionPathFor(log));
    return position.open(QIODevice::ReadOnly) ? position.readAll().simplified().split(' ').value(0).toLongLong() : 0;
}

PublishSettings settingsFor(const Broker &broker)
{
    PublishSettings settings;
    settings.url = broker.url();
    settings.topicPrefix = QStringLiteral("test/bench");
    return settings;
}
} // namespace

class Publishing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void brokerAwayMidStream();
    void killedWhileBrokerAway();
    void connections_data();
    void connections();
    void topicWithWildcards();
    void ownThreadWhileCallerBusy();
    void everyRowToldOfArrivesWithoutTheScan_data();
    void everyRowToldOfArrivesWithoutTheScan();

private:
    QTemporaryDir m_materials; // certificates and the password file
};

void Publishing::initTestCase()
{
    const QString dir = m_materials.path();
    QFile ext(dir + "/ext");
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // Two authorities: the one the program trusts, and a stranger.
    for (const QString ca : {"ca", "stranger"})
        QVERIFY(run("openssl", QStringList{"req", "-x509"} + ec + QStringList{"-keyout", ca + ".key", "-out", ca + ".crt", "-days", "2", "-subj", "/CN=" + ca}, dir));
    // name: signed by
    const QList<QPair<QString, QString>> certificates{
        {"server", "ca"}, {"strangeserver", "stranger"}, {"client", "ca"}, {"strangeclient", "stranger"}};
    for (const auto &[name, ca] : certificates) {
        QVERIFY(run("openssl", QStringList{"req"} + ec + QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=127.0.0.1"}, dir));
        QVERIFY(run("openssl", {"x509", "-req", "-in", name + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key",
                                "-CAcreateserial", "-out", name + ".crt", "-days", "2", "-extfile", "ext"}, dir));
    }
    QVERIFY(run("mosquitto_passwd", {"-c", "-b", "passwords", "talm", "right horse"}, dir));
    for (const auto &[name, text] : {qMakePair(QString("right"), QByteArray("right horse\n")),
                                     qMakePair(QString("wrong"), QByteArray("wrong horse\n"))}) {
        QFile file(dir + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
}

void Publishing::brokerAwayMidStream()
{
    QTemporaryDir home, logs;
    Broker broker(home.path());
    QVERIFY(broker.start());
    QVERIFY(broker.subscribe("test/bench/reading"));
    const QString log = logs.filePath(Run1 + ".csv");
    appendRows(log, 1, 200);

    Publisher publisher(settingsFor(broker), logs.path(), "h", "p");
    QSignalSpy errors(&publisher, &Publisher::error);
    publisher.start();
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected() && publisher.waitingRows() == 0, 30000);

    // Away: readings go on into the log, and wait there.
    broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!publisher.isConnected(), 30000);
    for (int first = 201; first <= 400; first += 50) {
        appendRows(log, first, 50);
        publisher.rowsLogged();
        QTest::qWait(100);
    }
    QTRY_COMPARE_WITH_TIMEOUT(publisher.waitingRows(), 200, 30000);

    // Back: what waited goes first, while readings go on.
    QVERIFY(broker.start());
    for (int first = 401; first <= 600; first += 50) {
        appendRows(log, first, 50);
        publisher.rowsLogged();
        QTest::qWait(50);
    }
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected() && publisher.waitingRows() == 0, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(AckedPosition(log).claim() ? 0 : 1, 1, 1000); // held by the publisher
    publisher.stop();
    AckedPosition stored(log);
    QVERIFY(stored.claim());
    QCOMPARE(stored.position().seq, 600);
    QCOMPARE(stored.position().offset, QFileInfo(log).size());

    const Arrived got = arrived(broker.receive("test/bench/reading", "test/bench/reading"), "test/bench/reading");
    QVERIFY2(got.wrong.isEmpty(), qPrintable(got.wrong.join('\n')));
    QCOMPARE(got.seqs.keys(), QStringList{Run1});
    QVERIFY(allInOrder(got.seqs.value(Run1), 600));
    QCOMPARE(errors.count(), 0);
}

void Publishing::killedWhileBrokerAway()
{
    QTemporaryDir home, logs;
    Broker broker(home.path());
    QVERIFY(broker.start());
    QVERIFY(broker.subscribe("test/bench/reading"));
    const QString first = logs.filePath(Run1 + ".csv");
    appendRows(first, 1, 100);

    QProcess program;
    QByteArray said;
    connect(&program, &QProcess::readyReadStandardOutput, [&] { said += program.readAllStandardOutput(); });
    program.start(PUBLISH_FOLDER, {logs.path(), broker.url(), "test/bench"});
    QTRY_VERIFY_WITH_TIMEOUT(said.endsWith("connected 0\n") && !said.endsWith("disconnected 0\n"), 30000);

    broker.stop();
    appendRows(first, 101, 100);
    QTRY_VERIFY_WITH_TIMEOUT(said.endsWith("disconnected 100\n"), 30000);
    program.kill();
    program.waitForFinished();

    // The next start: a new run, and what the killed one left.
    const QString second = logs.filePath(Run2 + ".csv");
    appendRows(second, 1, 50);
    QVERIFY(broker.start());
    said.clear();
    program.start(PUBLISH_FOLDER, {logs.path(), broker.url(), "test/bench"});
    QTRY_VERIFY_WITH_TIMEOUT(said.endsWith("connected 0\n") && !said.endsWith("disconnected 0\n"), 60000);
    program.kill();
    program.waitForFinished();

    const Arrived got = arrived(broker.receive("test/bench/reading", "test/bench/reading"), "test/bench/reading");
    QVERIFY2(got.wrong.isEmpty(), qPrintable(got.wrong.join('\n')));
    QCOMPARE(got.seqs.keys(), QStringList({Run1, Run2}));
    QVERIFY(allInOrder(got.seqs.value(Run1), 200));
    QVERIFY(allInOrder(got.seqs.value(Run2), 50));
}

void Publishing::connections_data()
{
    QTest::addColumn<QStringList>("brokerLines");
    QTest::addColumn<QStringList>("settings"); // user, password file, CA, certificate, key
    QTest::addColumn<QStringList>("refusal");  // empty: connects; else what the one error says
    const QStringList passwords{"password_file passwords", "allow_anonymous false"};
    const QStringList tls{"cafile ca.crt", "certfile server.crt", "keyfile server.key"};
    const QStringList clientTls = tls + QStringList{"require_certificate true"};
    QTest::newRow("right password") << passwords << QStringList{"talm", "right", "", "", ""} << QStringList();
    QTest::newRow("wrong password") << passwords << QStringList{"talm", "wrong", "", "", ""}
                                    << QStringList{"user name or password"};
    QTest::newRow("no user") << passwords << QStringList{"", "", "", "", ""} << QStringList{"user name or password"};
    QTest::newRow("tls") << tls << QStringList{"", "", "ca.crt", "", ""} << QStringList();
    QTest::newRow("tls, client certificate") << clientTls << QStringList{"", "", "ca.crt", "client.crt", "client.key"}
                                             << QStringList();
    QTest::newRow("tls, broker's certificate from a stranger")
        << QStringList{"cafile ca.crt", "certfile strangeserver.crt", "keyfile strangeserver.key"}
        << QStringList{"", "", "ca.crt", "", ""} << QStringList{"TLS", "certificate"};
    QTest::newRow("tls, own certificate from a stranger")
        << clientTls << QStringList{"", "", "ca.crt", "strangeclient.crt", "strangeclient.key"} << QStringList{"TLS"};
}

void Publishing::connections()
{
    QFETCH(QStringList, brokerLines);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, refusal);
    QTemporaryDir home, logs;
    const QString dir = m_materials.path() + '/';
    for (QString &line : brokerLines)
        if (!line.startsWith("allow") && !line.startsWith("require"))
            line.replace(" ", " " + dir);
    const bool tls = brokerLines.join(' ').contains("cafile");
    Broker broker(home.path(), brokerLines);
    QVERIFY(broker.start());
    appendRows(logs.filePath(Run1 + ".csv"), 1, 3);

    PublishSettings chosen;
    chosen.url = (tls ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + QString::number(broker.port());
    chosen.user = settings[0];
    const auto file = [&](int i) { return settings[i].isEmpty() ? QString() : dir + settings[i]; };
    chosen.passwordFile = file(1);
    chosen.caFile = file(2);
    chosen.certFile = file(3);
    chosen.keyFile = file(4);
    Publisher publisher(chosen, logs.path(), "h", "p");
    QSignalSpy errors(&publisher, &Publisher::error);
    publisher.start();
    if (refusal.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected() && publisher.waitingRows() == 0, 30000);
        QCOMPARE(errors.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
    const QString message = errors.at(0).at(0).toString();
    QVERIFY2(message.contains(chosen.url.section(':', 1)), qPrintable(message));
    for (const QString &reason : refusal)
        QVERIFY2(message.contains(reason), qPrintable(message));
    // Once: no tries until started again, rows wait.
    QTest::qWait(2500);
    QCOMPARE(errors.count(), 1);
    QVERIFY(!publisher.isConnected());
    QCOMPARE(publisher.waitingRows(), 3);
    publisher.start();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 30000);
}

void Publishing::topicWithWildcards()
{
    QTemporaryDir home, logs;
    Broker broker(home.path());
    QVERIFY(broker.start());
    QVERIFY(broker.subscribe("lab_1/_bench/#"));
    appendRows(logs.filePath(Run1 + ".csv"), 1, 2);
    PublishSettings settings = settingsFor(broker);
    settings.topicPrefix = "lab+1/#bench/";
    {
        Publisher publisher(settings, logs.path(), "h", "p");
        publisher.start();
        QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected() && publisher.waitingRows() == 0, 30000);
        QCOMPARE(publisher.topicPrefix(), "lab_1/_bench");
    }
    const QList<QByteArray> lines = broker.receive("lab_1/_bench/#", "lab_1/_bench/end");
    QByteArrayList topics;
    for (const QByteArray &line : lines)
        topics << line.left(line.indexOf(' ')) + (line.contains("/status ") ? line.mid(line.indexOf(' ')) : "");
    QCOMPARE(topics, QByteArrayList({"lab_1/_bench/status online", "lab_1/_bench/reading", "lab_1/_bench/reading",
                                     "lab_1/_bench/status offline"}));
}

// The window's thread may be busy for a while; publishing goes on meanwhile,
// and ending it stores where it got and lets go of the logs.
void Publishing::ownThreadWhileCallerBusy()
{
    QTemporaryDir home, logs;
    Broker broker(home.path());
    QVERIFY(broker.start());
    QVERIFY(broker.subscribe("test/bench/#"));
    const QString log = logs.filePath(Run1 + ".csv");
    appendRows(log, 1, 100);
    {
        PublisherThread publisher(settingsFor(broker), logs.path(), "h", "p");
        publisher.start();
        // No events handled here from now on.
        const QDeadlineTimer deadline(30000);
        while (storedSeq(log) < 100 && !deadline.hasExpired())
            QThread::msleep(20);
        QCOMPARE(storedSeq(log), 100);
        appendRows(log, 101, 50);
        publisher.rowsLogged();
        const QDeadlineTimer more(30000);
        while (storedSeq(log) < 150 && !more.hasExpired())
            QThread::msleep(20);
        QCOMPARE(storedSeq(log), 150);
    }
    QVERIFY(AckedPosition(log).claim());
    const QList<QByteArray> lines = broker.receive("test/bench/#", "test/bench/end");
    QCOMPARE(lines.size(), 152);
    QCOMPARE(lines.first(), "test/bench/status online");
    QCOMPARE(lines.last(), "test/bench/status offline");
    QVERIFY(allInOrder(arrived(lines.mid(1, 150), "test/bench/reading").seqs.value(Run1), 150));
}

// Word comes at each record, and the row reaches the file a little later, as
// from the log's writer: a row that came after the look its word began, or
// whose word came while a look was due, is not left for the folder's scan.
void Publishing::everyRowToldOfArrivesWithoutTheScan_data()
{
    // Pairs: ms from the start, then 0 for a word or n for row n reaching the file.
    QTest::addColumn<QList<int>>("events");
    QTest::newRow("a row after the look") << QList<int>{0, 0, 20, 1, 60, 0, 100, 2};
    QTest::newRow("a word while a look is due") << QList<int>{0, 0, 20, 1, 120, 0, 180, 2};
}

void Publishing::everyRowToldOfArrivesWithoutTheScan()
{
    QFETCH(QList<int>, events);
    QTemporaryDir home, logs;
    Broker broker(home.path());
    QVERIFY(broker.start());
    const QString log = logs.filePath(Run1 + ".csv");
    appendRows(log, 1, 0);
    Publisher publisher(settingsFor(broker), logs.path(), "h", "p");
    publisher.setScanInterval(3600 * 1000);
    publisher.start();
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), 30000);
    // Timers that fall due together fire in the order of their times, however late.
    for (int i = 0; i < events.size(); i += 2) {
        const int n = events[i + 1];
        QTimer::singleShot(events[i], &publisher, [&publisher, &log, n] {
            if (n == 0)
                publisher.rowsLogged();
            else
                appendRows(log, n, 1);
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(storedSeq(log), 2, 10000);
}

QTEST_GUILESS_MAIN(Publishing)
#include "tst_publishing.moc"
