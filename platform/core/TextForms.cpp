#include "platform/core/TextForms.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

namespace textforms {

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
}

namespace {
// The form readings and stored options nearly always take: [sign] digits [mark digits]
// [e [sign] digits], its characters as from_chars reads them. Read without the
// locale's machinery, which cost a reading more than all the rest of its
// handling; nullopt for any other form, which goes the long way.
struct PlainDigits {
    char digits[64];
    int used = 0;
    bool fraction = false, exponent = false;
};

std::optional<PlainDigits> plainDigits(QStringView text, char16_t mark)
{
    PlainDigits plain;
    char *const digits = plain.digits;
    int &used = plain.used;
    if (text.size() >= qsizetype(sizeof plain.digits))
        return std::nullopt;
    qsizetype at = 0;
    const auto take = [&](bool (*accepts)(char16_t)) {
        const int start = used;
        while (at < text.size() && accepts(text[at].unicode()))
            digits[used++] = char(text[at++].unicode());
        return used - start;
    };
    const auto isDigit = [](char16_t ch) { return ch >= u'0' && ch <= u'9'; };
    const auto isSign = [](char16_t ch) { return ch == u'+' || ch == u'-'; };
    if (at < text.size() && isSign(text[at].unicode())) {
        if (text[at] == u'-')
            digits[used++] = '-';
        ++at;
    }
    if (take(isDigit) == 0)
        return std::nullopt;
    if (at < text.size() && text[at] == mark) {
        plain.fraction = true;
        ++at;
        digits[used++] = '.';
        if (take(isDigit) == 0)
            return std::nullopt;
    }
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        plain.exponent = true;
        digits[used++] = char(text[at++].unicode());
        if (at < text.size() && isSign(text[at].unicode()))
            digits[used++] = char(text[at++].unicode());
        if (take(isDigit) == 0)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    return plain;
}

std::optional<double> plainDecimal(QStringView text, char16_t mark)
{
    const std::optional<PlainDigits> plain = plainDigits(text, mark);
    if (!plain)
        return std::nullopt;
    // Counters, anchors and counts are whole numbers: up to 15 digits a double holds them exactly.
    const bool negative = plain->digits[0] == '-';
    const int first = negative ? 1 : 0;
    if (!plain->fraction && !plain->exponent && plain->used - first <= 15) {
        qint64 whole = 0;
        for (int at = first; at < plain->used; ++at)
            whole = whole * 10 + (plain->digits[at] - '0');
        return negative ? -double(whole) : double(whole);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(plain->digits, plain->digits + plain->used, value);
    // Out of range is left to the long way, which decides what overflow and underflow give.
    if (error != std::errc() || end != plain->digits + plain->used || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> localeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (QChar ch : trimmed) {
        // Rules out "inf", "nan" and hex forms the C locale would otherwise accept.
        if (!(ch.isDigit() || ch == u'.' || ch == u'+' || ch == u'-' || ch == u'e' || ch == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<double> parseNumber(const QString &text)
{
    if (const auto value = plainDecimal(QStringView(text).trimmed(), u'.'))
        return value;
    return localeNumber(text);
}

template <typename Int>
static std::optional<Int> toInteger(const QString &text)
{
    const auto number = parseNumber(text);
    if (!number)
        return std::nullopt;
    const double rounded = roundHalfEven(*number);
    if (rounded < double(std::numeric_limits<Int>::min()) || rounded > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(rounded);
}

namespace {
char16_t readingMark(QStringView trimmed)
{
    return trimmed.contains(u',') ? u',' : u'.';
}
} // namespace

std::optional<double> parseReading(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (const auto value = plainDecimal(trimmed, readingMark(trimmed)))
        return value;
    return localeNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

bool isReading(const QString &text)
{
    // Fewer than 64 characters without an exponent never leave a double's range.
    const QStringView trimmed = QStringView(text).trimmed();
    if (const auto plain = plainDigits(trimmed, readingMark(trimmed)); plain && !plain->exponent)
        return true;
    return parseReading(text).has_value();
}

std::optional<std::int32_t> toInt32(const QString &text) { return toInteger<std::int32_t>(text); }
std::optional<std::int16_t> toInt16(const QString &text) { return toInteger<std::int16_t>(text); }

QString plainNumber(double value)
{
    // Whole numbers, counters mostly, skip the general conversion: it cost a
    // reading a tenth of its handling. Below 1e15 "g" writes them as integers.
    if (std::abs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString singleText(float value)
{
    return QString::number(double(value), 'g', 7);
}

QString labelNumber(int value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

QString truthWord(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<bool> parseTruth(const QString &text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

} // namespace textforms
