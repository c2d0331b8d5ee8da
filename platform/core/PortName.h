#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The device a Com Port text names: a port number n (1 and up) is /dev/ttyS<n-1>;
// an absolute path names that file, often a symbolic link such as a
// /dev/serial/by-id/ name. Anything else names none. Only the text is looked at.
std::optional<QString> devicePathForPort(const QString &portText);

// What a device path leads to, found without opening anything: opening a
// device can have effects of its own (a watchdog starts counting down).
struct PortDevice {
    enum class Kind {
        Terminal,    // a serial port or a pseudo-terminal
        Absent,      // no such file, a dangling link, or a numbered port with no hardware behind it
        NotTerminal, // some other file or device
    };
    Kind kind = Kind::Absent;
    bool pseudoTerminal = false;
    QString target; // the path after symbolic links, when it exists
    QString reason; // in words, for Absent and NotTerminal
};

// sysRoot and devicesFile stand in for /sys and /proc/devices in tests.
PortDevice checkPortDevice(const QString &path, const QString &sysRoot = QStringLiteral("/sys"),
                           const QString &devicesFile = QStringLiteral("/proc/devices"));

// A serial device as the system describes it, for the Com Port list.
struct SerialDeviceInfo {
    QString path;
    QString description;
    QString manufacturer;
    QString serialNumber;
    bool usb = false;
    QStringList byIdPaths; // the /dev/serial/by-id/ names that lead to it
};

struct PortChoice {
    QString text;    // what the Com Port box takes
    QString details; // what the system knows of the device, or empty
    bool noDevice = false; // a number with no serial port behind it
};

// "1" to "15", then the devices: USB ones first, each followed by its by-id
// names. Built-in ports that a number already names get no entry of their own;
// their number shows what is known of them. A number the devices do not name
// is still listed, marked noDevice.
QList<PortChoice> portChoices(const QList<SerialDeviceInfo> &devices);
