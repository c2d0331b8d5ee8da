/*
 * Checks how instrument records are read: parsing one 21-character record into value and unit,
 * showing a value with a point or a comma, stepping the reading counter, and how the framer
 * recovers record boundaries in a stream. The entries helper feeds a stream to the framer in
 * writes and collects what it yields, and each resynchronisation case is run three times with the
 * same stream split differently.
 */
#include "link/core/ReadingRecord.h"
#include "link/core/RecordFramer.h"

#include <QTest>

namespace {
QString record(const QString &value, QChar terminator = QLatin1Char('\r'))
{
    return QStringLiteral("DCV   ") + value + QStringLiteral(" mV    ") + terminator;
}

// What a line gives, record by record (the value of each well-formed one,
// "ERR" for each malformed one), when it arrives in these writes: characters
// are handed to the framer as the model does, no more than it asks for.
QStringList entries(const QStringList &writes)
{
    link::FixedRecordFramer framer;
    QStringList result;
    QString waiting;
    for (const QString &write : writes) {
        waiting += write;
        // Ready records are drained before more input is handed over, and only exactly wanted()
        // characters are given. When fewer than that are waiting, the loop stops until the next
        // write, so an incomplete record yields nothing.
        for (;;) {
            if (const auto record = framer.next()) {
                result << (record->reading ? record->reading->value : QStringLiteral("ERR"));
                continue;
            }
            const int wanted = framer.wanted();
            if (waiting.size() < wanted)
                break;
            framer.take(waiting.left(wanted));
            waiting.remove(0, wanted);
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
    // The value comes from characters 6 to 12 and the unit from 14 to 19, with blanks kept. The
    // row with a line feed at index 20 shows that only a carriage return there makes the record
    // well formed.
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
    // Without the period option the point becomes a comma wherever it stands. A value with no
    // point comes through unchanged.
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
    // The count wraps: 40000 and anything above it go to 0. Text that is not a number counts as 0,
    // so it gives 1.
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
    // burstValues starts with "ERR" for the bad record that precedes the 25 records. The numbers
    // are zero-padded, from "+01.000" to "+25.000", so each value stays seven characters long.
    QStringList burst, burstValues{"ERR"};
    for (int i = 1; i <= 25; ++i) {
        burst << record(QStringLiteral("+%1.000").arg(i, 2, 10, QLatin1Char('0')));
        burstValues << QStringLiteral("+%1.000").arg(i, 2, 10, QLatin1Char('0'));
    }
    // Each line is given in the writes listed, and again as one write and one character per write.
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("entered");
    QTest::newRow("aligned") << QStringList{a + b + c} << QStringList{"+00.001", "+00.002", "+00.003"};
    // Starting four characters into a, the 17 characters up to a's return come out as one
    // malformed entry. Framing then picks up cleanly at b.
    QTest::newRow("joined mid-record") << QStringList{a.mid(4) + b + c} << QStringList{"ERR", "+00.002", "+00.003"};
    QTest::newRow("short record") << QStringList{QStringLiteral("+1.0 V\r") + b} << QStringList{"ERR", "+00.002"};
    QTest::newRow("two returns: the next record follows the last")
        << QStringList{QStringLiteral("V\r+1.0 V\r") + b + c} << QStringList{"ERR", "+00.002", "+00.003"};
    QTest::newRow("no return: the records behind it are kept")
        << QStringList{bad + b + c} << QStringList{"ERR", "+00.002", "+00.003"};
    QTest::newRow("a burst behind a record ending in a line feed") << QStringList{bad + burst.join(QString())}
                                                                  << burstValues;
    QTest::newRow("the same burst, the bad record written alone") << QStringList{bad, burst.join(QString())}
                                                                   << burstValues;
    // With a stray 'X' in front, the line is one character too long before a's return. This yields
    // one malformed entry, yet a itself is still recovered.
    QTest::newRow("one character too long")
        << QStringList{QLatin1Char('X') + a, b} << QStringList{"ERR", "+00.001", "+00.002"};
    QTest::newRow("one character too short")
        << QStringList{a.mid(1), b, c} << QStringList{"ERR", "+00.002", "+00.003"};
    // A record cut to 20 characters with no return still costs only one entry, and the whole
    // record after it is kept.
    QTest::newRow("too short, no return") << QStringList{bad.left(20), a} << QStringList{"ERR", "+00.001"};
    QTest::newRow("noise until a record can start")
        << QStringList{QStringLiteral("\n\n\nxx"), QString(40, QLatin1Char('-')), a} << QStringList{"ERR", "+00.001"};
    // b.left(20) lacks its last character, so the framer keeps waiting and reports nothing for it.
    QTest::newRow("an incomplete record waits") << QStringList{a, b.left(20)} << QStringList{"+00.001"};
}

void TestReadingRecords::resynchronisation()
{
    QFETCH(QStringList, writes);
    QFETCH(QStringList, entered);
    // The writes are joined into one line to build the single-write and one-character-per-write
    // variants.
    const QString line = writes.join(QString());
    QStringList characters;
    for (const QChar character : line)
        characters << QString(character);
    // All three splits must give the same entries, so framing never depends on where the writes
    // happen to break.
    QCOMPARE(entries(writes), entered);
    QCOMPARE(entries({line}), entered);
    QCOMPARE(entries(characters), entered);
}

QTEST_APPLESS_MAIN(TestReadingRecords)
#include "tst_readingrecords.moc"
