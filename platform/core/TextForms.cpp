#include "platform/core/TextForms.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace textforms {

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
}

std::optional<double> parseNumber(const QString &text)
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

std::optional<double> parseReading(const QString &text)
{
    return parseNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

std::optional<std::int32_t> toInt32(const QString &text) { return toInteger<std::int32_t>(text); }
std::optional<std::int16_t> toInt16(const QString &text) { return toInteger<std::int16_t>(text); }

QString plainNumber(double value)
{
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
