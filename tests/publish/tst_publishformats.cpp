// What is published and where, without a broker: the broker address, topics,
// the rows read back from a log, the payload, the acknowledged position.

#include "LogRows.h"
#include "publish/core/Outbox.h"
#include "publish/core/Payload.h"
#include "publish/core/PublishSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace publish;

class PublishFormats : public QObject {
    Q_OBJECT
private slots:
    void receivedTextKeptAsLogged_data();
    void receivedTextKeptAsLogged();
    void brokerUrl_data();
    void brokerUrl();
    void topics_data();
    void topics();
    void rowsReadBack();
    void payloadOfRows_data();
    void payloadOfRows();
    void ackedPosition();
    void passwordFile();
};

void PublishFormats::brokerUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("uri"); // empty: refused
    QTest::newRow("plain, default port") << "mqtt://broker.lab" << "tcp://broker.lab:1883";
    QTest::newRow("tls, default port") << "mqtts://broker.lab" << "ssl://broker.lab:8883";
    QTest::newRow("own port") << "mqtt://10.0.0.5:11883" << "tcp://10.0.0.5:11883";
    QTest::newRow("closing slash") << "mqtts://broker.lab:9000/" << "ssl://broker.lab:9000";
    QTest::newRow("ipv6") << "mqtt://[::1]:1884" << "tcp://[::1]:1884";
    QTest::newRow("other scheme") << "http://broker.lab" << "";
    QTest::newRow("no scheme") << "broker.lab:1883" << "";
    QTest::newRow("no host") << "mqtt://:1883" << "";
    QTest::newRow("a path") << "mqtt://broker.lab/topic" << "";
    QTest::newRow("user in the url") << "mqtt://me:secret@broker.lab" << "";
    QTest::newRow("port out of range") << "mqtt://broker.lab:70000" << "";
}

void PublishFormats::brokerUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, uri);
    QString why;
    const auto address = parseBrokerUrl(url, &why);
    QCOMPARE(address ? address->clientUri() : QString(), uri);
    QCOMPARE(why.isEmpty(), !uri.isEmpty());
}

void PublishFormats::topics_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("topic");
    QTest::newRow("default") << "" << "bench7" << "ttyUSB0" << "talm/bench7/ttyUSB0";
    QTest::newRow("default, port path") << "" << "bench7" << "/dev/ttyUSB0" << "talm/bench7/_dev_ttyUSB0";
    QTest::newRow("default, wildcards in names") << "" << "a+b" << "c#d" << "talm/a_b/c_d";
    QTest::newRow("own") << "lab/line-3" << "h" << "p" << "lab/line-3";
    QTest::newRow("own, wildcards") << "lab+1/#bench" << "h" << "p" << "lab_1/_bench";
    QTest::newRow("own, broker's topics") << "$SYS/x" << "h" << "p" << "_SYS/x";
    QTest::newRow("own, closing slashes") << "lab/a//" << "h" << "p" << "lab/a";
    QTest::newRow("own, blanks only") << "   " << "h" << "p" << "talm/h/p";
    QTest::newRow("own, NUL") << QString("a") + QChar(0) + "b" << "h" << "p" << "a_b";
}

void PublishFormats::topics()
{
    QFETCH(QString, prefix);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, topic);
    PublishSettings settings;
    settings.topicPrefix = prefix;
    QCOMPARE(topicPrefix(settings, host, port), topic);
}

void PublishFormats::receivedTextKeptAsLogged_data()
{
    QTest::addColumn<QString>("received");
    QTest::newRow("an ERR row's blanks first") << "   E-1  ";
    QTest::newRow("blanks only") << "  ";
    QTest::newRow("blanks, then a comma: quoted") << "  ,x";
    QTest::newRow("blanks inside") << "DCV   +1.000 V     ";
}

void PublishFormats::receivedTextKeptAsLogged()
{
    QFETCH(QString, received);
    QTemporaryDir dir;
    const QString path = dir.filePath("readings-2026-12-13T09-30-05.csv");
    link::EnteredRecord err;
    err.msecsSinceEpoch = 1765600000000LL;
    err.row = 3;
    err.col = 2;
    err.value = QStringLiteral("ERR");
    err.counter = QStringLiteral("7");
    err.received = received;
    QByteArray bytes = record::LogHeader;
    record::TimeText time;
    record::appendRow(bytes, err, time);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const auto rows = LogRowReader(path).read({}, 10);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].fields.mid(1), QStringList({"3", "2", "ERR", "", "7", received}));
}

void PublishFormats::rowsReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("readings-2026-12-13T09-30-05.csv");
    appendRows(path, 1, 3);
    // A quoted field with a line end inside, and a row the writer has not finished.
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("t4,5,2,ERR,,4,\"DC\r\nV\"\"x\"\r\n");
    file.write("t5,6,2,+1.0,V,5,DCV");
    file.close();

    const LogRowReader reader(path);
    auto rows = reader.read({}, 100);
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(rows[0].seq, 1);
    QCOMPARE(rows[0].fields, QStringList({rows[0].fields[0], "2", "1", "0.0010", "V", "1", "DCV 0.0010 V"}));
    QCOMPARE(rows[3].fields, QStringList({"t4", "5", "2", "ERR", "", "4", "DC\r\nV\"x"}));
    const LogPosition four = reader.end({});
    QCOMPARE(four, LogPosition({4, rows[3].end}));

    // From a position on, a few at a time; then the unfinished row once whole.
    rows = reader.read({1, rows[0].end}, 2);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].seq, 2);
    QCOMPARE(rows[1].seq, 3);
    QVERIFY(file.open(QIODevice::Append));
    file.write(" V\r\n");
    file.close();
    rows = reader.read(four, 10);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].seq, 5);
    QCOMPARE(rows[0].fields.last(), "DCV V");
    QCOMPARE(rows[0].end, QFileInfo(path).size());

    // Rows longer than one read: at least one each time.
    LogPosition at;
    QStringList counters;
    for (rows = reader.read(at, 10, 8); !rows.empty(); rows = reader.read(at, 10, 8)) {
        for (const LoggedRow &row : rows)
            counters << row.fields[5];
        at = {rows.back().seq, rows.back().end};
    }
    QCOMPARE(counters, QStringList({"1", "2", "3", "4", "5"}));
}

void PublishFormats::payloadOfRows_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("json");
    const QStringList time{"2026-12-13T09:30:05.123+01:00"};
    QTest::newRow("reading") << time + QStringList{"12", "3", "+1.2345", "V", "7", "DCV +1.2345 V"}
                             << QByteArray(R"({"col":3,"counter":"7","number":1.2345,"received":"DCV +1.2345 V",)"
                                           R"("row":12,"run":"readings-x","seq":9,)"
                                           R"("time":"2026-12-13T09:30:05.123+01:00","unit":"V","value":"+1.2345"})");
    QTest::newRow("decimal comma") << time + QStringList{"1", "1", "-0,5", "mV", "1", "r"}
                                   << QByteArray(R"({"col":1,"counter":"1","number":-0.5,"received":"r",)"
                                                 R"("row":1,"run":"readings-x","seq":9,)"
                                                 R"("time":"2026-12-13T09:30:05.123+01:00","unit":"mV","value":"-0,5"})");
    QTest::newRow("ERR") << time + QStringList{"1", "2", "ERR", "", "1", "D\"C\r"}
                         << QByteArray(R"({"col":2,"counter":"1","number":null,"received":"D\"C\r",)"
                                       R"("row":1,"run":"readings-x","seq":9,)"
                                       R"("time":"2026-12-13T09:30:05.123+01:00","unit":"","value":"ERR"})");
    QTest::newRow("TIMEOUT") << time + QStringList{"1", "2", "TIMEOUT", "", "1", ""}
                             << QByteArray(R"({"col":2,"counter":"1","number":null,"received":"",)"
                                           R"("row":1,"run":"readings-x","seq":9,)"
                                           R"("time":"2026-12-13T09:30:05.123+01:00","unit":"","value":"TIMEOUT"})");
}

void PublishFormats::payloadOfRows()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, json);
    QCOMPARE(payload(runName("/state/talm/readings-x.csv"), LoggedRow{9, 0, fields}), json);
}

void PublishFormats::ackedPosition()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("readings-1.csv");
    {
        AckedPosition first(log);
        QVERIFY(first.claim());
        QCOMPARE(first.position(), LogPosition());
        // Held: another publisher leaves the log alone.
        AckedPosition second(log);
        QVERIFY(!second.claim());
        QVERIFY(first.store({123456789012, 5}));
        QVERIFY(first.store({12, 1400}));
    }
    AckedPosition again(log);
    QVERIFY(again.claim());
    QCOMPARE(again.position(), LogPosition({12, 1400}));
}

void PublishFormats::passwordFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("password");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("s3cret pass\nsecond line\n");
    file.close();
    QString why;
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readPasswordFile(path, &why), QByteArray("s3cret pass"));
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QVERIFY(!readPasswordFile(path, &why));
    QVERIFY2(why.contains(path) && why.contains("others"), qPrintable(why));
    QVERIFY(!readPasswordFile(dir.filePath("missing"), &why));
    QVERIFY2(why.contains("missing"), qPrintable(why));
}

QTEST_GUILESS_MAIN(PublishFormats)
#include "tst_publishformats.moc"
