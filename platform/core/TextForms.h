#pragma once
// The text forms that stored options, counters, anchors and labels use.
// Conversions follow the old desktop-basic rules: blanks around a number are
// allowed, the decimal mark is always ".", and halves round to the even neighbour.

#include <QString>
#include <cstdint>
#include <optional>

namespace textforms {

double roundHalfEven(double value);

// A finite number written in decimal (optionally with an exponent); nullopt otherwise.
std::optional<double> parseNumber(const QString &text);

// A reading as a number, whether its decimal mark is "." or ",".
std::optional<double> parseReading(const QString &text);
// Whether parseReading gives a number, most often without working the number out.
bool isReading(const QString &text);

// The number rounded halves-to-even, when it fits the integer type.
std::optional<std::int32_t> toInt32(const QString &text);
std::optional<std::int16_t> toInt16(const QString &text);

// Shortest decimal text, no leading blank: "1", "-120", "2.5".
QString plainNumber(double value);

// A single-precision value as decimal text with at most 7 significant digits.
QString singleText(float value);

// A label number: one blank before a number that is not negative (" 1"), "-1" otherwise.
QString labelNumber(int value);

QString truthWord(bool value);
// "True" and "False" in any letter case; nullopt for anything else.
std::optional<bool> parseTruth(const QString &text);

} // namespace textforms
