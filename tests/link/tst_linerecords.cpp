// Readings one per line, as bench instruments print them.

#include "link/core/LineRecordFramer.h"
#include "link/core/LineRecords.h"
#include "link/core/ReadingRecord.h"

#include <QTest>

using link::LineReading;

Q_DECLARE_METATYPE(LineReading::Kind)

namespace {
// What the framer produced, as parallel lists of line texts and overlong flags.
struct Received {
    QStringList lines;
    QList<bool> overlong;
};

// Feeds each chunk to one LineFramer in turn and collects the finished records. A trailing line
// with no end stays inside the framer and is not returned.
Received frame(const QList<QStringView> &chunks, link::LineEnd end = link::LineEnd::Any)
{
    link::LineFramer framer(end);
    QList<link::LineRecord> done;
    for (QStringView chunk : chunks)
        framer.feed(chunk, done);
    Received result;
    for (const link::LineRecord &record : done) {
        result.lines << record.text;
        result.overlong << record.overlong;
    }
    return result;
}

// The line cut in two at every position, and whole.
QList<QList<QStringView>> everySplit(const QString &sent)
{
    // The whole line is the first split. For a line of n characters, n-1 two-piece splits follow,
    // so each cut position is tried once.
    QList<QList<QStringView>> splits{{sent}};
    for (qsizetype at = 1; at < sent.size(); ++at)
        splits.append({QStringView(sent).left(at), QStringView(sent).mid(at)});
    return splits;
}
} // namespace

class TestLineRecords : public QObject {
    Q_OBJECT
private slots:
    void instrumentLines_data();
    void instrumentLines();
    void linesInARowAreNeverGlued();
    void framing_data();
    void framing();
    void overlongLineIsOneErrorAndReadingGoesOn();
    void commaChoiceAppliesToLineValues();
    void settledAndUnsettledMarkers_data();
    void settledAndUnsettledMarkers();
    void framerAsTheModelDrivesIt();
};

void TestLineRecords::instrumentLines_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("label");
    QTest::addColumn<LineReading::Kind>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");

    // An empty label makes parseLine take the first number on the line.
    const QString none;
    const auto R = LineReading::Reading;
    const auto E = LineReading::Error;
    // The value keeps its sign, leading zeros and exponent exactly as received.
    QTest::newRow("SCPI multimeter") << "+1.23456789E+00\r\n" << none << R << "+1.23456789E+00" << "";
    QTest::newRow("SCPI negative exponent") << "-4.70120000E-03\r\n" << none << R << "-4.70120000E-03" << "";
    QTest::newRow("SCPI overload") << "+9.9E+37\r\n" << none << R << "+9.9E+37" << "";
    // A header before a comma is skipped; the value and unit come after it.
    QTest::newRow("balance with header") << "ST,+00123.45  g\r\n" << none << R << "+00123.45" << "g";
    QTest::newRow("balance unstable header") << "US,-00002.10  g\r\n" << none << R << "-00002.10" << "g";
    QTest::newRow("balance, plain") << "    123.45 g\r\n" << none << R << "123.45" << "g";
    QTest::newRow("handheld 14 characters") << "DC  -1.234   V\r" << none << R << "-1.234" << "V";
    // OL where a number should be gives an Error with an empty value and unit.
    QTest::newRow("handheld overload") << "DC    OL    mV\r" << none << E << "" << "";
    QTest::newRow("overload text") << "OL\r\n" << none << E << "" << "";
    QTest::newRow("labelled") << "T1: 23.5 C\r\n" << "T1" << R << "23.5" << "C";
    // With no label set, T1 is a word containing a digit and is skipped, so the first number is
    // 23.5.
    QTest::newRow("labelled, first number skips the label") << "T1: 23.5 C\r\n" << none << R << "23.5" << "C";
    QTest::newRow("second of two labels") << "T1: 23.5 C T2=-7.25 C\n" << "T2" << R << "-7.25" << "C";
    // The unit ends at the comma before the next label.
    QTest::newRow("first of two labels, unit stops at the next")
        << "T1=23.5 C, T2=24.0 C\n" << "T1" << R << "23.5" << "C";
    // A label that is absent, or only found inside a word, gives Other rather than Error.
    QTest::newRow("label absent") << "T2: 24.0 C\n" << "T1" << LineReading::Other << "" << "";
    // A label followed by no number is an Error.
    QTest::newRow("label without a number") << "T1: --.- C\n" << "T1" << E << "" << "";
    QTest::newRow("label inside a word is no label") << "XT1: 5 V\n" << "T1" << LineReading::Other << "" << "";
    // A decimal comma is kept as received.
    QTest::newRow("decimal comma") << "  12,75 kg\r\n" << none << R << "12,75" << "kg";
    QTest::newRow("no unit") << "42\n" << none << R << "42" << "";
    QTest::newRow("unit glued to the number") << "0.503mA\r\n" << none << R << "0.503" << "mA";
    QTest::newRow("point first") << "-.5 V\r\n" << none << R << "-.5" << "V";
    QTest::newRow("lower-case exponent") << "1.5e-3 A\n" << none << R << "1.5e-3" << "A";
    // An E with no digits after it is no exponent, so the value stops at 2.0 and "E V" becomes the
    // unit.
    QTest::newRow("no digits after the exponent") << "2.0E V\n" << none << R << "2.0" << "E V";
    QTest::newRow("word with digits is skipped") << "v1.2 out 3.3 V\n" << none << R << "3.3" << "V";
    // Text with no number at all, or blanks only, is an Error.
    QTest::newRow("no number at all") << "ERROR\r\n" << none << E << "" << "";
    QTest::newRow("blanks only") << "   \r\n" << none << E << "" << "";
}

// Every line gives the same reading whether it comes whole or cut anywhere.
void TestLineRecords::instrumentLines()
{
    QFETCH(QString, sent);
    QFETCH(QString, label);
    QFETCH(LineReading::Kind, kind);
    QFETCH(QString, value);
    QFETCH(QString, unit);

    link::LineFormat format;
    format.label = label;
    // Every split must still give exactly one line, equal to sent without its CR and LF, with the
    // same reading.
    for (const QList<QStringView> &chunks : everySplit(sent)) {
        const Received received = frame(chunks);
        // The cut position names the failing split in the message.
        const QString where = QStringLiteral("cut after %1").arg(chunks.size() > 1 ? chunks[0].size() : sent.size());
        QVERIFY2(received.lines.size() == 1, qPrintable(where));
        QCOMPARE(received.lines[0], QString(sent).remove(u'\r').remove(u'\n'));
        const LineReading reading = link::parseLine(received.lines[0], format);
        QVERIFY2(reading.kind == kind, qPrintable(where));
        QCOMPARE(reading.value, value);
        QCOMPARE(reading.unit, unit);
    }
}

void TestLineRecords::linesInARowAreNeverGlued()
{
    // The ends mix CRLF, CR CR and LF LF. The empty lines between them give no records, so exactly
    // four lines come out however the text is cut, even one character per feed.
    const QString sent = QStringLiteral("+1.0E+00\r\n-2.5 V\r\rT1: 3\n\n4,5 g\r\n");
    const QStringList expected{"+1.0E+00", "-2.5 V", "T1: 3", "4,5 g"};
    for (const QList<QStringView> &chunks : everySplit(sent))
        QCOMPARE(frame(chunks).lines, expected);
    QList<QStringView> oneByOne;
    for (qsizetype i = 0; i < sent.size(); ++i)
        oneByOne.append(QStringView(sent).mid(i, 1));
    QCOMPARE(frame(oneByOne).lines, expected);
}

void TestLineRecords::framing_data()
{
    QTest::addColumn<link::LineEnd>("end");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QStringList>("lines");

    using link::LineEnd;
    QTest::newRow("CR LF") << LineEnd::Any << "1\r\n2\r\n" << QStringList{"1", "2"};
    // LF followed by CR is two ends with an empty line between, not a reversed pair.
    QTest::newRow("LF CR is two ends") << LineEnd::Any << "1\n\r2\n" << QStringList{"1", "2"};
    QTest::newRow("empty lines are no records") << LineEnd::Any << "\r\n\r\n\n\r" << QStringList{};
    QTest::newRow("unended line waits") << LineEnd::Any << "1\r\n2" << QStringList{"1"};
    // With LineEnd::Cr an LF is dropped instead of ending a line, so "2\n3" becomes "23"; with Lf
    // the same happens to CR.
    QTest::newRow("CR only: LF dropped") << LineEnd::Cr << "1\r\n2\n3\r" << QStringList{"1", "23"};
    QTest::newRow("LF only: CR dropped") << LineEnd::Lf << "1\r\n2\r3\n" << QStringList{"1", "23"};
}

void TestLineRecords::framing()
{
    QFETCH(link::LineEnd, end);
    QFETCH(QString, sent);
    QFETCH(QStringList, lines);
    for (const QList<QStringView> &chunks : everySplit(sent))
        QCOMPARE(frame(chunks, end).lines, lines);
}

void TestLineRecords::overlongLineIsOneErrorAndReadingGoesOn()
{
    const int max = link::LineFramer::MaxLineLength;
    // longest has exactly MaxLineLength characters and is kept. tooLong has one more and is cut to
    // MaxLineLength and flagged. The run of 3 × max x's is a single flagged record, and "-3 V"
    // after them reads normally.
    const QString longest = QString(max - 4, u' ') + QStringLiteral("1.25");
    const QString tooLong = QString(max, u'7') + QStringLiteral("8");
    const QString sent = longest + "\r\n" + tooLong + "\r\n" + QString(3 * max, u'x') + "\n-3 V\n";

    link::LineFramer framer;
    QList<link::LineRecord> done;
    // 1000-character chunks make the lines cross chunk borders.
    for (qsizetype at = 0; at < sent.size(); at += 1000)
        framer.feed(QStringView(sent).mid(at, 1000), done);
    QCOMPARE(done.size(), 4);
    QCOMPARE(done[0].overlong, false);
    QCOMPARE(link::parseLine(done[0].text).value, QStringLiteral("1.25"));
    QCOMPARE(done[1].overlong, true);
    QCOMPARE(done[1].text.size(), max);
    QCOMPARE(done[2].overlong, true);
    QCOMPARE(done[3].overlong, false);
    QCOMPARE(done[3].text, QStringLiteral("-3 V"));

    // An endless run of 2 × max characters leaves only max of them waiting.
    framer.feed(QString(2 * max, u'9'), done);
    QCOMPARE(framer.waiting(), max); // a line that never ends is not kept whole
}

void TestLineRecords::commaChoiceAppliesToLineValues()
{
    const LineReading reading = link::parseLine(u"+1.23456789E+00");
    // The second argument chooses the point; false turns the decimal point into a comma and leaves
    // the exponent alone.
    QCOMPARE(link::shownValue(reading.value, false), QStringLiteral("+1,23456789E+00"));
    QCOMPARE(link::shownValue(reading.value, true), QStringLiteral("+1.23456789E+00"));
}

void TestLineRecords::settledAndUnsettledMarkers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<LineReading::Kind>("kind");
    QTest::addColumn<QString>("value");

    // A settled marker gives Reading, and an unsettled one gives Unstable with the value still
    // parsed.
    QTest::newRow("settled") << "S S     100.00 g" << LineReading::Reading << "100.00";
    QTest::newRow("unsettled") << "S D      99.98 g" << LineReading::Unstable << "99.98";
    // A header with neither marker and no number is an Error, as is an error reply such as ES.
    QTest::newRow("overload reply") << "S +" << LineReading::Error << "";
    QTest::newRow("not executable") << "S I" << LineReading::Error << "";
    QTest::newRow("syntax error") << "ES" << LineReading::Error << "";
    QTest::newRow("unsettled without a number is an error") << "S D" << LineReading::Error << "";
}

// The reply headers of a balance queried for its weight.
void TestLineRecords::settledAndUnsettledMarkers()
{
    QFETCH(QString, line);
    QFETCH(LineReading::Kind, kind);
    QFETCH(QString, value);
    link::LineFormat format;
    format.stableMarker = QStringLiteral("S S");
    format.unstableMarker = QStringLiteral("S D");
    const LineReading reading = link::parseLine(line, format);
    QCOMPARE(int(reading.kind), int(kind));
    QCOMPARE(reading.value, value);
    // The unit is checked only where a value is expected.
    if (!value.isEmpty())
        QCOMPARE(reading.unit, QStringLiteral("g"));
}

// The model hands over what the framer wants and takes what it finds, and a
// new stream (the port opened again) forgets a line begun.
void TestLineRecords::framerAsTheModelDrivesIt()
{
    link::LineFormat format;
    format.stableMarker = QStringLiteral("S S");
    format.unstableMarker = QStringLiteral("S D");
    QStringList unsettled;
    // Unsettled lines reach this callback with their raw text and reading, and do not come out of
    // next().
    link::LineRecordFramer framer(format, [&](const QString &received, const link::Reading &reading) {
        unsettled << received + QStringLiteral(" -> ") + reading.value + u'|' + reading.unit;
    });
    // One character over the limit, so this record is flagged overlong.
    const QString overlong(link::LineFramer::MaxLineLength + 1, u'5');
    // The last piece, "S S 2", has no end and is still pending when the loop ends.
    const QString sent = "S S     100.00 g\r\nS D      99.98 g\r\nES\r\n" + overlong + "\r\n\r\nS S 1.5 kg\r\nS S 2";

    QStringList entries;
    qsizetype at = 0;
    // Every ready record is drained first, and only then are the next wanted() characters handed
    // over. The loop ends once all of sent is given and nothing is ready.
    for (;;) {
        if (const auto record = framer.next()) {
            entries << (record->reading ? record->reading->value + u'|' + record->reading->unit
                                        : QStringLiteral("ERR ") + record->received.left(10));
            continue;
        }
        if (at == sent.size())
            break;
        QVERIFY(framer.wanted() >= 1);
        framer.take(sent.mid(at, framer.wanted()));
        at += framer.wanted();
    }
    // Error records keep only the received text; the first 10 characters are shown. The blank line
    // gives nothing, and the unsettled line went only to the callback.
    QCOMPARE(entries, (QStringList{"100.00|g", "ERR ES", "ERR 5555555555", "1.5|kg"}));
    QCOMPARE(unsettled, QStringList{"S D      99.98 g -> 99.98|g"});

    // clear() drops the pending "S S 2", as a new stream would.
    framer.clear();
    framer.take(QStringLiteral(" V\r\n"));
    const auto after = framer.next();
    QVERIFY(after);
    QCOMPARE(after->received, QStringLiteral(" V")); // not "S S 2 V"
    // " V" on its own has no number, so no reading.
    QVERIFY(!after->reading);
}

QTEST_GUILESS_MAIN(TestLineRecords)
#include "tst_linerecords.moc"
