// talm-log publishing its log to a broker of the test's own: in order, across
// a broker that goes away and comes back, and across a kill while it is away.

#include "Broker.h"
#include "InOrder.h"
#include "tools/PseudoTerminal.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

namespace {
// Generous: a loaded machine running the sanitized build.
constexpr int FailedWaitMs = 20000;
const QByteArray Topic = "bench/reading";

// Reading n says n thousandths of a volt: +00.012 for 12.
QByteArray valueText(int n)
{
    return QByteArray::number(n / 1000.0, 'f', 3).rightJustified(6, '0').prepend('+');
}

struct Run {
    Run(const PseudoTerminal &pty, const QString &logFolder, const Broker &broker)
    {
        process.start(QStringLiteral(TALM_LOG_EXECUTABLE),
                      {"--port", pty.slavePath(), "--log-dir", logFolder, "--mqtt", broker.url(), "--mqtt-topic",
                       "bench"});
    }
    ~Run()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Standard error until it holds text after what was seen already.
    bool waitForSaid(const QString &text)
    {
        QElapsedTimer waited;
        waited.start();
        while (!err.mid(seen).contains(text)) {
            err += QString::fromUtf8(process.readAllStandardError());
            if (waited.elapsed() > FailedWaitMs || process.state() == QProcess::NotRunning) {
                qWarning().noquote() << err;
                return false;
            }
            QTest::qWait(10);
        }
        seen = err.indexOf(text, seen) + text.size();
        return true;
    }
    QProcess process;
    QString err;
    qsizetype seen = 0;
};

void send(PseudoTerminal &pty, int first, int last)
{
    for (int n = first; n <= last; ++n)
        pty.write("DCV   " + valueText(n) + " V     \r");
}

// By run, the seq of each message as it came; messages whose text is not their row's.
struct Arrived {
    QMap<QString, QList<qint64>> seqs;
    QStringList wrong;
};

// firstValue: the reading number of each run's row 1, in the order the runs were started.
Arrived arrived(const QList<QByteArray> &lines, const QList<int> &firstValue)
{
    Arrived result;
    for (const QByteArray &line : lines) {
        if (!line.startsWith(Topic + ' '))
            result.wrong << QString::fromUtf8(line);
        const QJsonObject message = QJsonDocument::fromJson(line.mid(Topic.size() + 1)).object();
        result.seqs[message.value("run").toString()] << message.value("seq").toInteger();
    }
    // The runs' logs are named by their start times: their order is the runs' order.
    const QStringList runs = result.seqs.keys();
    for (const QByteArray &line : lines) {
        const QJsonObject message = QJsonDocument::fromJson(line.mid(Topic.size() + 1)).object();
        const int index = int(runs.indexOf(message.value("run").toString()));
        const int n = firstValue.value(index) + int(message.value("seq").toInteger()) - 1;
        if (!message.value("received").toString().contains(QString::fromLatin1(valueText(n))))
            result.wrong << QString::fromUtf8(line);
    }
    return result;
}

} // namespace

class TalmLogPublishing : public QObject {
    Q_OBJECT
private slots:
    void everyRowDeliveredThroughBrokerAbsenceAndKill();
};

void TalmLogPublishing::everyRowDeliveredThroughBrokerAbsenceAndKill()
{
    QTemporaryDir folder;
    Broker broker(folder.path());
    QVERIFY(broker.start());
    QVERIFY(broker.subscribe(Topic));
    const QString logs = folder.filePath("logs");
    PseudoTerminal pty;
    QList<QByteArray> lines;
    // What the session kept, until `count` distinct rows of the run came.
    const auto receiveUntil = [&](int runs, int count) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < FailedWaitMs) {
            lines += broker.receive(Topic, Topic);
            const Arrived got = arrived(lines, {1, 61});
            if (got.seqs.size() == runs && QSet<qint64>(got.seqs.last().cbegin(), got.seqs.last().cend()).size() >= count)
                return true;
            QTest::qWait(50);
        }
        qWarning() << "arrived:" << arrived(lines, {1, 61}).seqs;
        return false;
    };
    // The same, with what the run said when they did not come.
    const auto receivedFrom = [&](Run &run, int runs, int count) {
        if (receiveUntil(runs, count))
            return true;
        qWarning().noquote() << run.err + QString::fromUtf8(run.process.readAllStandardError());
        return false;
    };

    {
        Run first(pty, logs, broker);
        QVERIFY(first.waitForSaid("Published: connected"));
        send(pty, 1, 20);
        QVERIFY(receivedFrom(first, 1, 20));
        // The broker away and back: readings go on into the log, the rest follows.
        broker.stop();
        QVERIFY(first.waitForSaid("Published: not connected"));
        send(pty, 21, 40);
        QVERIFY(broker.start());
        QVERIFY(first.waitForSaid("Published: connected"));
        QVERIFY(receivedFrom(first, 1, 40));
        // Away again, and the program killed meanwhile, once the log has the rows on disk.
        broker.stop();
        QVERIFY(first.waitForSaid("Published: not connected"));
        send(pty, 41, 60);
        QVERIFY(first.waitForSaid("Published: not connected, 20 rows waiting."));
        QTest::qWait(1500);
        ::kill(pid_t(first.process.processId()), SIGKILL);
        QVERIFY(first.process.waitForFinished(FailedWaitMs));
    }
    QVERIFY(broker.start());
    QTest::qWait(1100); // the next run's log is named by another second
    Run second(pty, logs, broker);
    QVERIFY(second.waitForSaid("Published: connected"));
    send(pty, 61, 65);
    QVERIFY(receivedFrom(second, 2, 5));

    const Arrived got = arrived(lines, {1, 61});
    QVERIFY2(got.wrong.isEmpty(), qPrintable(got.wrong.join('\n')));
    QCOMPARE(got.seqs.size(), 2);
    QVERIFY(allInOrder(got.seqs.first(), 60));
    QVERIFY(allInOrder(got.seqs.last(), 5));
}

QTEST_MAIN(TalmLogPublishing)
#include "tst_talmlogpublishing.moc"
