/*
 * Tests the textforms conversions: integer parsing with half-to-even rounding and range limits,
 * number and reading parsing checked against the C locale's reading of a wide set of edge texts,
 * number formatting for output and labels, and the two truth words. Data rows are paired with
 * their test functions in the Qt Test manner, and each row names the case it covers.
 */
#include "platform/core/TextForms.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <cstring>

class TestTextForms : public QObject {
    Q_OBJECT
private slots:
    void toInt32_data();
    void toInt32();
    void toInt16Range();
    void numbersAsTheLocaleReadsThem_data();
    void numbersAsTheLocaleReadsThem();
    void plainNumber_data();
    void plainNumber();
    void labelNumber();
    void truthWords_data();
    void truthWords();
};

void TestTextForms::toInt32_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "400" << true << 400;
    QTest::newRow("blanks around") << "  12 " << true << 12;
    QTest::newRow("negative") << "-3" << true << -3;
    // Halves round to the even neighbour: 7.5 to 8, 6.5 to 6, -2.5 to -2.
    QTest::newRow("7.5 to even 8") << "7.5" << true << 8;
    QTest::newRow("6.5 to even 6") << "6.5" << true << 6;
    QTest::newRow("-2.5 to even -2") << "-2.5" << true << -2;
    QTest::newRow("exponent") << "1e3" << true << 1000;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // One past 2147483647 is refused, not clamped.
    QTest::newRow("past largest") << "2147483648" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("lone minus") << "-" << false << 0;
    QTest::newRow("lone point") << "." << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("infinity") << "inf" << false << 0;
    QTest::newRow("not a number") << "nan" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    // Unlike a reading, an integer text takes no comma decimal mark.
    QTest::newRow("comma decimal") << "1,5" << false << 0;
}

void TestTextForms::toInt32()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto result = textforms::toInt32(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

void TestTextForms::toInt16Range()
{
    // toInt16 accepts exactly -32768 to 32767, both limits included.
    QCOMPARE(*textforms::toInt16(QStringLiteral("32767")), std::int16_t(32767));
    QCOMPARE(*textforms::toInt16(QStringLiteral("-32768")), std::int16_t(-32768));
    QVERIFY(!textforms::toInt16(QStringLiteral("32768")));
    QVERIFY(!textforms::toInt16(QStringLiteral("-32769")));
}

void TestTextForms::numbersAsTheLocaleReadsThem_data()
{
    QTest::addColumn<QString>("text");
    // Covers signs, exponent forms, malformed texts, blanks, hex and comma forms, long digit
    // strings, subnormals and values past the double range both ways.
    for (const char *text :
         {"0", "-0", "+12.345", "-12.345", "000123", "1e5", "1E-5", "1e+05", "2.5e3", "  7.25\t", "1.", ".5", "-.5",
          "+-1", "--1", "++1", "1e", "1e+", "e5", "1.2.3", "1..2", "1 2", "-", "+", ".", "", "0x1p3", "1,5",
          "0.1000000000000000055511151231257827", "999999999999999", "-100000000000000", "9007199254740993", "123456789012345678901234567890",
          "4.9e-324", "2.4703282292062328e-324", "2.2250738585072011e-308", "1e-400", "1e308",
          "1.7976931348623157e308", "1.7976931348623159e308", "1e400",
          "1234567890123456789012345678901234567890123456789012345678901234567890.5"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// Readings and stored numbers are read quickly in their usual form; whatever
// the form, the result is the C locale's reading of it.
void TestTextForms::numbersAsTheLocaleReadsThem()
{
    QFETCH(QString, text);
    // The reference reading: trimmed, any character but digits, '.', signs and e/E rejected (which
    // excludes hex, comma, inf and nan), then QLocale::c; only a finite result from a non-empty
    // text counts.
    const auto byLocale = [](QString number) -> std::optional<double> {
        number = number.trimmed();
        for (QChar ch : number)
            if (!(ch.isDigit() || ch == u'.' || ch == u'+' || ch == u'-' || ch == u'e' || ch == u'E'))
                return std::nullopt;
        bool ok = false;
        const double value = QLocale::c().toDouble(number, &ok);
        return ok && std::isfinite(value) && !number.isEmpty() ? std::optional<double>(value) : std::nullopt;
    };
    // Bit-for-bit comparison, so -0 and 0 differ; two empty results compare equal.
    const auto same = [](std::optional<double> a, std::optional<double> b) {
        return a.has_value() == b.has_value()
               && (!a || (std::memcmp(&*a, &*b, sizeof(double)) == 0)); // -0 is not 0
    };
    QVERIFY2(same(textforms::parseNumber(text), byLocale(text)), qPrintable(text));
    // A reading's decimal mark may be a comma.
    const std::optional<double> reading = byLocale(QString(text).replace(u',', u'.'));
    QVERIFY2(same(textforms::parseReading(text), reading), qPrintable(text));
    // The same text with points turned to commas must read the same, e.g. "-12,345" as -12.345.
    const QString commas = QString(text).replace(u'.', u',');
    QVERIFY2(same(textforms::parseReading(commas), reading), qPrintable(commas));
    // isReading must agree with whether parseReading gives a value, for both forms.
    QCOMPARE(textforms::isReading(text), reading.has_value());
    QCOMPARE(textforms::isReading(commas), reading.has_value());
}

void TestTextForms::plainNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1.0 << "1";
    QTest::newRow("counter top") << 40000.0 << "40000";
    QTest::newRow("negative") << -120.0 << "-120";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero is written without its sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("largest whole written whole") << 999999999999999.0 << "999999999999999";
    QTest::newRow("most negative written whole") << -999999999999999.0 << "-999999999999999";
    // 999999999999999, 15 digits, is the largest written whole; 1e15 already takes an exponent.
    QTest::newRow("1e15 with an exponent") << 1e15 << "1e+15";
    QTest::newRow("whole and huge") << 1e300 << "1e+300";
    QTest::newRow("small fraction") << 1e-7 << "1e-07";
}

void TestTextForms::plainNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(textforms::plainNumber(value), text);
}

void TestTextForms::labelNumber()
{
    // Non-negative numbers get a leading space where a minus would stand, so -7 has none.
    QCOMPARE(textforms::labelNumber(1), QStringLiteral(" 1"));
    QCOMPARE(textforms::labelNumber(400), QStringLiteral(" 400"));
    QCOMPARE(textforms::labelNumber(0), QStringLiteral(" 0"));
    QCOMPARE(textforms::labelNumber(-7), QStringLiteral("-7"));
    // Window edges: plain digits, at most 7 significant digits.
    QCOMPARE(textforms::singleText(1500.0f), QStringLiteral("1500"));
    QCOMPARE(textforms::singleText(-120.0f), QStringLiteral("-120"));
    QCOMPARE(textforms::singleText(1234.5f), QStringLiteral("1234.5"));
}

void TestTextForms::truthWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1 unusable, 0 false, 1 true
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("False") << "False" << 0;
    // The words are read in any letter case, but a trailing blank makes the text unusable.
    QTest::newRow("lower case") << "true" << 1;
    QTest::newRow("digit") << "1" << -1;
    QTest::newRow("yes") << "yes" << -1;
    QTest::newRow("blank after") << "True " << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestTextForms::truthWords()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const auto value = textforms::parseTruth(text);
    QCOMPARE(value.has_value() ? int(*value) : -1, expected);
    if (value)
        QCOMPARE(textforms::parseTruth(textforms::truthWord(*value)), value);
    QCOMPARE(textforms::truthWord(true), QStringLiteral("True"));
    QCOMPARE(textforms::truthWord(false), QStringLiteral("False"));
}

QTEST_APPLESS_MAIN(TestTextForms)
#include "tst_textforms.moc"
