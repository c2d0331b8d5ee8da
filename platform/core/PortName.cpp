/*
 * Maps Com Port texts to device paths, classifies a device path without opening it, and builds the
 * choices for the Com Port box. checkPortDevice resolves links with realpath and stats the result.
 * It then tells a tty-class character device from a pseudo-terminal by looking under sysRoot, or
 * failing that by the pts majors read from devicesFile. portChoices starts with the fifteen
 * numbered ports and then fills those entries, or appends new ones, using portNumberOf and
 * detailsOf.
 */
#include "platform/core/PortName.h"

#include "platform/core/TextForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
// portChoices always offers numbers 1 to this value, which are /dev/ttyS0 to /dev/ttyS14.
constexpr int NumberedPorts = 15;

// Collects the major numbers listed as pts in the character section. An unreadable file gives an
// empty list, and then no device is taken for a pseudo-terminal.
QList<uint> ptsMajors(const QString &devicesFile)
{
    QFile file(devicesFile);
    QList<uint> majors;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return majors;
    bool character = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A heading line such as "Block devices:" ends the character section. A heading splits
        // into two fields but is never numeric, so it is never collected.
        if (line.endsWith(':'))
            character = line.startsWith("Character");
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool numeric = false;
        const uint major = fields.size() == 2 ? fields[0].toUInt(&numeric) : 0;
        if (character && numeric && fields[1] == "pts")
            majors << major;
    }
    return majors;
}

// The number n whose port /dev/ttyS<n-1> this path is, or 0.
int portNumberOf(const QString &path)
{
    if (!path.startsWith(QLatin1String("/dev/ttyS")))
        return 0;
    bool numeric = false;
    // mid(9) skips "/dev/ttyS". For example, "/dev/ttyS3" gives index 3 and number 4, while
    // "/dev/ttyS15" or a bare "/dev/ttyS" give 0.
    const int index = path.mid(9).toInt(&numeric);
    return numeric && index >= 0 && index < NumberedPorts ? index + 1 : 0;
}

QString detailsOf(const SerialDeviceInfo &device)
{
    QStringList parts;
    // Description and manufacturer are trimmed and kept once each, so text repeated in both shows
    // only once. The serial number always comes last.
    for (const QString &part : {device.description, device.manufacturer})
        if (!part.trimmed().isEmpty() && !parts.contains(part.trimmed()))
            parts << part.trimmed();
    if (!device.serialNumber.trimmed().isEmpty())
        parts << QStringLiteral("serial number %1").arg(device.serialNumber.trimmed());
    return parts.join(QLatin1String(", "));
}
} // namespace

std::optional<QString> devicePathForPort(const QString &portText)
{
    // A number n from 1 up names /dev/ttyS<n-1>, so "3" gives /dev/ttyS2. A number below 1 names
    // nothing rather than falling through to the path case.
    if (const auto number = textforms::toInt16(portText)) {
        if (*number < 1)
            return std::nullopt;
        return QStringLiteral("/dev/ttyS%1").arg(*number - 1);
    }
    const QString path = portText.trimmed();
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // cleanPath drops "." parts and doubled slashes, so "/dev//serial/./x" becomes
    // "/dev/serial/x".
    return QDir::cleanPath(path);
}

PortDevice checkPortDevice(const QString &path, const QString &sysRoot, const QString &devicesFile)
{
    PortDevice result;
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved)) {
        // kind stays Absent from its default. A dangling link names its target; any other failure
        // gives the system's error text.
        result.reason = QFileInfo(path).isSymLink()
                            ? QStringLiteral("the link leads to %1, which does not exist")
                                  .arg(QFileInfo(path).symLinkTarget())
                            : QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    result.target = QFile::decodeName(resolved);
    struct stat status {};
    if (::stat(resolved, &status) != 0) {
        result.reason = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    result.kind = PortDevice::Kind::NotTerminal;
    if (!S_ISCHR(status.st_mode)) {
        result.reason = QStringLiteral("not a device");
        return result;
    }
    const uint major = ::major(status.st_rdev);
    // The kernel's sysfs entry for this major:minor pair; its subsystem link leads into class/tty
    // for terminal devices.
    const QString sysDevice = QStringLiteral("%1/dev/char/%2:%3").arg(sysRoot).arg(major).arg(::minor(status.st_rdev));
    if (QFileInfo(sysDevice + QLatin1String("/subsystem")).canonicalFilePath().endsWith(QLatin1String("/class/tty"))) {
        // A built-in port the kernel reserved a number for, with no chip behind it.
        QFile type(sysDevice + QLatin1String("/type"));
        // A type file reading 0 marks a reserved number with no hardware behind it. A type file
        // that cannot be read leaves the device a Terminal.
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0") {
            result.kind = PortDevice::Kind::Absent;
            result.reason = QStringLiteral("no serial port hardware at this number");
            return result;
        }
        result.kind = PortDevice::Kind::Terminal;
        return result;
    }
    // Pseudo-terminals have no entry under /sys.
    static QHash<QString, QList<uint>> knownPtsMajors;
    if (!knownPtsMajors.contains(devicesFile))
        knownPtsMajors.insert(devicesFile, ptsMajors(devicesFile));
    if (knownPtsMajors.value(devicesFile).contains(major)) {
        result.kind = PortDevice::Kind::Terminal;
        result.pseudoTerminal = true;
        return result;
    }
    result.reason = QStringLiteral("a device that is not a terminal");
    return result;
}

QList<PortChoice> portChoices(const QList<SerialDeviceInfo> &devices)
{
    QList<PortChoice> choices;
    for (int number = 1; number <= NumberedPorts; ++number)
        choices.append({QString::number(number), {}, true});
    QList<SerialDeviceInfo> sorted = devices;
    // USB devices come first, then the rest in path order; stable_sort keeps the given order among
    // equal entries.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SerialDeviceInfo &a, const SerialDeviceInfo &b) {
        return a.usb != b.usb ? a.usb : a.path < b.path;
    });
    QStringList listed;
    for (const SerialDeviceInfo &device : sorted) {
        const QString details = detailsOf(device);
        // A device at a numbered path fills that number's entry instead of adding a new one. For
        // example, /dev/ttyS0 with no details makes choice "1" show "/dev/ttyS0" and clears
        // noDevice.
        if (const int number = portNumberOf(device.path)) {
            choices[number - 1].details = details.isEmpty() ? device.path : device.path + QLatin1String(", ") + details;
            choices[number - 1].noDevice = false;
        } else if (!listed.contains(device.path)) {
            listed << device.path;
            choices.append({device.path, details});
        }
        for (const QString &byId : device.byIdPaths) {
            if (listed.contains(byId))
                continue;
            listed << byId;
            choices.append({byId, QStringLiteral("the same device as %1").arg(device.path)});
        }
    }
    return choices;
}
