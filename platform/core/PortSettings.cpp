/*
 * Splits a settings text on commas into exactly four parts and fills a PortSettings from them in
 * order. It returns nullopt at the first part that does not fit.
 */
#include "platform/core/PortSettings.h"

#include <QStringList>

std::optional<PortSettings> parsePortSettings(const QString &text)
{
    // A missing or extra comma changes the count: "9600,n,8" has three parts and "9600,n,8,1," has
    // five, and both are refused.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;

    PortSettings settings;
    bool ok = false;
    // toInt fails on text such as "9600baud"; zero and negative speeds parse but are caught by the
    // check.
    settings.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || settings.baudRate <= 0)
        return std::nullopt;

    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        settings.parity = PortSettings::Parity::None;
    else if (parity == QLatin1String("e"))
        settings.parity = PortSettings::Parity::Even;
    else if (parity == QLatin1String("o"))
        settings.parity = PortSettings::Parity::Odd;
    else if (parity == QLatin1String("m"))
        settings.parity = PortSettings::Parity::Mark;
    else if (parity == QLatin1String("s"))
        settings.parity = PortSettings::Parity::Space;
    else
        return std::nullopt;

    settings.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || settings.dataBits < 5 || settings.dataBits > 8)
        return std::nullopt;

    const QString stop = parts[3].trimmed();
    // Stop bits are compared as text after trimming, so " 2 " is taken but "1.5" and "01" are not.
    if (stop == QLatin1String("1"))
        settings.stopBits = PortSettings::StopBits::One;
    else if (stop == QLatin1String("2"))
        settings.stopBits = PortSettings::StopBits::Two;
    else
        return std::nullopt;
    return settings;
}
