/*
 * Checks the text conversions in textforms. toInt32 accepts decimal text with surrounding blanks,
 * a sign, a fraction or an exponent, and rounds halves to the even neighbour. It refuses empty
 * text, hex, comma decimals, infinity, NaN and values outside int. toInt16 keeps the 16-bit
 * bounds, while plainNumber, labelNumber and singleText render numbers as plain digits. parseTruth
 * and truthWord convert between truth values and the words True and False.
 */
#include "platform/core/TextForms.h"

#include <QTest>

class TestTextForms : public QObject {
    Q_OBJECT
private slots:
    void toInt32_data();
    void toInt32();
    void toInt16Range();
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
    // Halves go to the even neighbour: 7.5 to 8, 6.5 to 6 and -2.5 to -2.
    QTest::newRow("7.5 to even 8") << "7.5" << true << 8;
    QTest::newRow("6.5 to even 6") << "6.5" << true << 6;
    QTest::newRow("-2.5 to even -2") << "-2.5" << true << -2;
    QTest::newRow("exponent") << "1e3" << true << 1000;
    // 2147483647 is the largest int; one more is refused rather than wrapped.
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("past largest") << "2147483648" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("lone minus") << "-" << false << 0;
    QTest::newRow("lone point") << "." << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    // Infinity and NaN parse as doubles in some readers, but here both are refused.
    QTest::newRow("infinity") << "inf" << false << 0;
    QTest::newRow("not a number") << "nan" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("comma decimal") << "1,5" << false << 0;
}

void TestTextForms::toInt32()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto result = textforms::toInt32(text);
    // A refused text gives an empty optional, so the value is compared only when valid.
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

void TestTextForms::toInt16Range()
{
    // 32767 and -32768 are the int16 bounds; one past either end is refused.
    QCOMPARE(*textforms::toInt16(QStringLiteral("32767")), std::int16_t(32767));
    QCOMPARE(*textforms::toInt16(QStringLiteral("-32768")), std::int16_t(-32768));
    QVERIFY(!textforms::toInt16(QStringLiteral("32768")));
    QVERIFY(!textforms::toInt16(QStringLiteral("-32769")));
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
}

void TestTextForms::plainNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(textforms::plainNumber(value), text);
}

void TestTextForms::labelNumber()
{
    // A non-negative number gets a leading blank in place of a sign, while -7 has none.
    QCOMPARE(textforms::labelNumber(1), QStringLiteral(" 1"));
    QCOMPARE(textforms::labelNumber(400), QStringLiteral(" 400"));
    QCOMPARE(textforms::labelNumber(0), QStringLiteral(" 0"));
    QCOMPARE(textforms::labelNumber(-7), QStringLiteral("-7"));
    // Window edges: plain digits, at most 7 significant digits.
    QCOMPARE(textforms::singleText(1500.0f), QStringLiteral("1500"));
    QCOMPARE(textforms::singleText(-120.0f), QStringLiteral("-120"));
    // A fraction keeps its digits after the point.
    QCOMPARE(textforms::singleText(1234.5f), QStringLiteral("1234.5"));
}

void TestTextForms::truthWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1 unusable, 0 false, 1 true
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("lower case") << "true" << 1;
    QTest::newRow("digit") << "1" << -1;
    QTest::newRow("yes") << "yes" << -1;
    // Unlike toInt32, parseTruth does not trim, so a trailing blank makes the text unusable.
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
