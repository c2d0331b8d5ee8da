#include "platform/core/PortName.h"

#include "platform/core/TextForms.h"

#include <QDir>

std::optional<QString> devicePathForPort(const QString &portText)
{
    if (const auto number = textforms::toInt16(portText)) {
        if (*number < 1)
            return std::nullopt;
        return QStringLiteral("/dev/ttyS%1").arg(*number - 1);
    }
    const QString path = portText.trimmed();
    // cleanPath folds "..", so a path that climbs out of /dev/ is refused.
    if (!path.startsWith(QLatin1String("/dev/")) || !QDir::cleanPath(path).startsWith(QLatin1String("/dev/")))
        return std::nullopt;
    return QDir::cleanPath(path);
}
