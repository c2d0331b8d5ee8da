#include "link/core/ReadingRecord.h"
#include "link/core/RecordStream.h"

#include <QTest>

namespace {
QString record(const QString &value, QChar terminator = QLatin1Char('\r'))
{
    return QStringLiteral("DCV   ") + value + QStringLiteral(" mV    ") + terminator;
}

// What a line carrying this text gives, record by record: the value of each
// well-formed one, "ERR" for each malformed one.
QStringList entries(QString line)
{
    link::RecordStream stream;
    QStringList result;
    while (line.size() >= stream.missing()) {
        const int taken = stream.missing();
        const QString next = stream.complete(line.left(taken));
        line.remove(0, taken);
        if (const auto reading = link::parseRecord(next)) {
            result << reading->value;
        } else {
            result << QStringLiteral("ERR");
            if (!stream.resync(next))
                line.clear();
        }
    }
    return result;
}
} // namespace

class TestReadingRecords : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void shownValue_data();
    void shownValue();
    void nextCount_data();
    void nextCount();
    void resynchronisation_data();
    void resynchronisation();
};

void TestReadingRecords::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    QTest::newRow("value and unit with blanks") << "DCV   +12.345 mV    \r" << true << "+12.345" << "mV    ";
    QTest::newRow("blank value") << "DCV           V     \r" << true << "       " << "V     ";
    QTest::newRow("line feed at 21") << "DCV   +12.345 mV    \n" << false << "" << "";
    QTest::newRow("shorter than 21") << "+1.0 V\r" << false << "" << "";
    QTest::newRow("empty") << "" << false << "" << "";
}

void TestReadingRecords::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, wellFormed);
    const auto reading = link::parseRecord(text);
    QCOMPARE(reading.has_value(), wellFormed);
    if (wellFormed) {
        QTEST(reading->value, "value");
        QTEST(reading->unit, "unit");
    }
}

void TestReadingRecords::shownValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("period");
    QTest::addColumn<QString>("shown");
    QTest::newRow("period") << "+12.345" << true << "+12.345";
    QTest::newRow("comma") << "+12.345" << false << "+12,345";
    QTest::newRow("comma, point late") << "+1234.5" << false << "+1234,5";
    QTest::newRow("comma, no point") << "+ 12345" << false << "+ 12345";
}

void TestReadingRecords::shownValue()
{
    QFETCH(QString, value);
    QFETCH(bool, period);
    QTEST(link::shownValue(value, period), "shown");
}

void TestReadingRecords::nextCount_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("next");
    QTest::newRow("start") << "0" << "1";
    QTest::newRow("one below the limit") << "39999" << "40000";
    QTest::newRow("limit starts again") << "40000" << "0";
    QTest::newRow("edited above the limit") << "52000" << "0";
    QTest::newRow("letters count as 0") << "abc" << "1";
    QTest::newRow("empty counts as 0") << "" << "1";
}

void TestReadingRecords::nextCount()
{
    QFETCH(QString, counter);
    QTEST(link::nextCount(counter), "next");
}

void TestReadingRecords::resynchronisation_data()
{
    const QString a = record(QStringLiteral("+00.001"));
    const QString b = record(QStringLiteral("+00.002"));
    const QString c = record(QStringLiteral("+00.003"));
    const QString bad = record(QStringLiteral("+00.009"), QLatin1Char('\n'));
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("entered");
    QTest::newRow("aligned") << a + b + c << QStringList{"+00.001", "+00.002", "+00.003"};
    QTest::newRow("joined mid-record") << a.mid(4) + b + c << QStringList{"ERR", "+00.002", "+00.003"};
    QTest::newRow("short record") << QStringLiteral("+1.0 V\r") + b << QStringList{"ERR", "+00.002"};
    QTest::newRow("two returns: the next record follows the last")
        << QStringLiteral("V\r+1.0 V\r") + b + c << QStringList{"ERR", "+00.002", "+00.003"};
    QTest::newRow("no return: the rest is dropped") << bad + b + c << QStringList{"ERR"};
    QTest::newRow("an incomplete record waits") << a + b.left(20) << QStringList{"+00.001"};
}

void TestReadingRecords::resynchronisation()
{
    QFETCH(QString, line);
    QTEST(entries(line), "entered");
}

QTEST_APPLESS_MAIN(TestReadingRecords)
#include "tst_readingrecords.moc"
