#include "platform/core/SerialComm.h"

#include "platform/core/PortSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

CommError::CommError(Kind kind, const QString &device, const QString &reason, const QString &target)
    : std::runtime_error((device + QLatin1String(": ") + reason).toStdString()), kind(kind), device(device),
      reason(reason), target(target)
{
}

namespace {
// Notices closer than this after a read that found characters mean they crowd in.
constexpr qint64 CrowdedNs = 2 * SerialComm::RestMs * 1'000'000;
// A read this large is a burst or a backlog: the rest is read without resting.
constexpr qint64 BurstBytes = 1024;
// Read at most this much at once: what a pseudo-terminal hands over at a time, and more.
constexpr qint64 ReadChunk = 1 << 16;
} // namespace

SerialComm::SerialComm(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, &SerialComm::deliver);
    m_rest.setSingleShot(true);
    m_rest.setTimerType(Qt::PreciseTimer);
    m_rest.setInterval(RestMs);
    connect(&m_rest, &QTimer::timeout, this, &SerialComm::endRest);
}

SerialComm::~SerialComm()
{
    closeDevice();
}

void SerialComm::setSettings(const QString &settings)
{
    if (!parsePortSettings(settings))
        throw CommError(CommError::Kind::BadSettings, settings,
                        QStringLiteral("not a port settings text such as 9600,n,8,1"));
    m_settings = settings;
}

void SerialComm::setCommPort(const QString &portText)
{
    const auto path = devicePathForPort(portText);
    if (!path)
        throw CommError(CommError::Kind::BadPort, portText,
                        QStringLiteral("not a port number or the path of a device"));
    m_commPort = portText.trimmed();
    m_devicePath = *path;
}

bool SerialComm::portOpen() const
{
    return m_readFd >= 0;
}

// Tells one symbolic link from another put in its place.
static QByteArray linkIdentity(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return {};
    return QByteArray::number(qulonglong(status.st_ino)) + ':' + QByteArray::number(qlonglong(status.st_ctim.tv_sec))
           + '.' + QByteArray::number(qlonglong(status.st_ctim.tv_nsec));
}

bool SerialComm::deviceReturned() const
{
    const PortDevice device = checkPortDevice(m_devicePath);
    if (device.kind != PortDevice::Kind::Terminal)
        return false;
    if (!device.pseudoTerminal)
        return true;
    const QByteArray link = linkIdentity(m_devicePath);
    return !link.isEmpty() && link != m_linkAtOpen;
}

static CommError::Kind kindOf(QSerialPort::SerialPortError error, const QString &device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return CommError::Kind::NotFound;
    case QSerialPort::PermissionError:
        // Qt reports a port locked by another program as a permission error too.
        return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0 ? CommError::Kind::Busy
                                                                                 : CommError::Kind::PermissionDenied;
    case QSerialPort::OpenError: return CommError::Kind::Busy;
    case QSerialPort::UnsupportedOperationError: return CommError::Kind::Unsupported;
    default: return CommError::Kind::Other;
    }
}

void SerialComm::setPortOpen(bool open)
{
    if (!open) {
        closeDevice();
        m_in.clear();
        m_head = 0;
        return;
    }
    if (portOpen())
        return;
    const PortDevice device = checkPortDevice(m_devicePath);
    m_target = device.target != m_devicePath ? device.target : QString();
    if (device.kind != PortDevice::Kind::Terminal) {
        throw CommError(device.kind == PortDevice::Kind::Absent ? CommError::Kind::NotFound
                                                                : CommError::Kind::Unsupported,
                        m_devicePath, device.reason, m_target);
    }
    const PortSettings line = *parsePortSettings(m_settings);
    m_port->setPortName(device.target);
    if (!m_port->open(QIODevice::WriteOnly)) {
        const CommError error(kindOf(m_port->error(), device.target), m_devicePath, m_port->errorString(), m_target);
        m_port->clearError();
        throw error;
    }
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::EvenParity,
                                                   QSerialPort::OddParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    static const QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::TwoStop};
    const bool configured = m_port->setBaudRate(line.baudRate)
                            && m_port->setParity(parities[int(line.parity)])
                            && m_port->setDataBits(QSerialPort::DataBits(line.dataBits))
                            && m_port->setStopBits(stops[int(line.stopBits)])
                            && m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        const CommError error(CommError::Kind::BadSettings, m_devicePath,
                              QStringLiteral("the port refused %1 (%2)").arg(m_settings, m_port->errorString()),
                              m_target);
        m_port->close();
        m_port->clearError();
        throw error;
    }
    // Qt keeps the device to this process alone (TIOCEXCL); the reading
    // descriptor is opened in a gap left for it, as Qt's own open was.
    const int qtFd = int(m_port->handle());
    int exclusive = 0;
    if (::ioctl(qtFd, TIOCGEXCL, &exclusive) != 0 || (exclusive && ::ioctl(qtFd, TIOCNXCL) != 0))
        exclusive = 0;
    m_readFd = ::open(QFile::encodeName(device.target).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openErrno = errno;
    if (exclusive)
        ::ioctl(qtFd, TIOCEXCL);
    if (m_readFd < 0) {
        m_port->close();
        throw CommError(CommError::Kind::Other, m_devicePath,
                        QStringLiteral("the device could not be opened for reading (%1)")
                            .arg(QString::fromLocal8Bit(std::strerror(openErrno))),
                        m_target);
    }
    ::tcflush(m_readFd, TCIOFLUSH);
    m_in.clear();
    m_head = 0;
    m_sinceRead.invalidate();
    m_readNotice = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_readNotice, &QSocketNotifier::activated, this, &SerialComm::onReadNotice);
    m_linkAtOpen = linkIdentity(m_devicePath);
}

void SerialComm::closeDevice()
{
    m_rest.stop();
    delete m_readNotice;
    m_readNotice = nullptr;
    if (m_readFd >= 0)
        ::close(m_readFd);
    m_readFd = -1;
    m_port->close();
    m_port->clearError();
}

bool SerialComm::output(const QByteArray &bytes)
{
    if (!portOpen())
        return false;
    if (m_port->write(bytes) != bytes.size())
        return false;
    // Handed to the system now, not at the next turn of the event loop: a
    // query follows its reply without waiting for the loop.
    m_port->flush();
    return true;
}

QString SerialComm::input()
{
    const qsizetype waiting = m_in.size() - m_head;
    const qsizetype count = m_inputLen > 0 ? std::min<qsizetype>(m_inputLen, waiting) : waiting;
    const QString text = QString::fromLatin1(m_in.constData() + m_head, count);
    m_head += count;
    m_taken += count;
    if (m_head == m_in.size()) {
        m_in.resize(0);
        m_head = 0;
    }
    return text;
}

void SerialComm::discardInput()
{
    m_in.clear();
    m_head = 0;
    if (portOpen())
        ::tcflush(m_readFd, TCIFLUSH);
    updateNotices();
}

qint64 SerialComm::readWaiting()
{
    qint64 result = 0;
    while (portOpen()) {
        const qint64 room = std::min<qint64>(ReadChunk, MaxWaiting - inBufferCount());
        if (room <= 0)
            break;
        if (m_head > 0 && m_head >= m_in.size() / 2) {
            m_in.remove(0, m_head);
            m_head = 0;
            if (m_in.capacity() > 4 * m_in.size() + (1 << 16))
                m_in.squeeze();
        }
        const qsizetype before = m_in.size();
        m_in.resize(before + room);
        const ssize_t got = ::read(m_readFd, m_in.data() + before, size_t(room));
        const int readErrno = errno;
        m_in.resize(before + std::max<ssize_t>(got, 0));
        if (got > 0) {
            result += got;
            if (got < room)
                break;
            continue;
        }
        if (got < 0 && readErrno == EINTR)
            continue;
        // A terminal set to return at once says "nothing" with 0 or EAGAIN;
        // whether it was hung up is asked of the system.
        if (result == 0 && !(got < 0 && readErrno == EAGAIN))
            result = -1;
        break;
    }
    updateNotices();
    return result;
}

void SerialComm::updateNotices()
{
    // Held while resting, and while this buffer is full: the system's buffer
    // then holds what comes (a flood from a pseudo-terminal waits in its writer).
    if (m_readNotice)
        m_readNotice->setEnabled(!m_rest.isActive() && inBufferCount() < MaxWaiting);
}

void SerialComm::restIfCrowded(qint64 read)
{
    if (read <= 0)
        return;
    const bool crowded = m_sinceRead.isValid() && m_sinceRead.nsecsElapsed() < CrowdedNs && read < BurstBytes;
    m_sinceRead.start();
    if (crowded && portOpen()) {
        m_rest.start();
        updateNotices();
    }
}

void SerialComm::raise(int event)
{
    m_commEvent = event;
    m_raising = true;
    emit OnComm();
    m_raising = false;
    if (m_failurePending) {
        m_failurePending = false;
        reportFailure();
    }
}

void SerialComm::deliver()
{
    // A handler that waits on a person (a message box) runs a nested event loop;
    // characters arriving meanwhile are read, and handed over after it returns.
    if (m_raising) {
        m_receivePending = true;
        return;
    }
    if (!portOpen() || inBufferCount() < m_rThreshold)
        return;
    const qint64 takenBefore = m_taken;
    m_receivePending = false;
    raise(comEvReceive);
    updateNotices(); // this buffer may have had no room
    // Further events come one per turn of the event loop, so a press of the
    // start button or a click is taken between them however much waits. When
    // the handler took all there was, the next characters bring the next turn.
    if (m_receivePending || (m_taken != takenBefore && inBufferCount() >= m_rThreshold))
        deliverLater();
}

void SerialComm::deliverLater()
{
    // A timer, not a posted event: an event posted before a modal loop was
    // opened by another posted event waits until something else is posted.
    if (!m_nextTurn.isActive())
        m_nextTurn.start();
}

void SerialComm::onReadNotice()
{
    restIfCrowded(takeWaiting());
}

void SerialComm::endRest()
{
    m_rest.stop();
    onReadNotice();
}

void SerialComm::takeRestingNow()
{
    if (!resting())
        return;
    // No new rest from here: what comes next is read on its notice.
    m_rest.stop();
    takeWaiting();
}

qint64 SerialComm::takeWaiting()
{
    const qint64 read = readWaiting();
    if (read < 0) {
        checkReadFailure();
        return 0;
    }
    // Raised at once, in the turn that read the characters.
    deliver();
    return read;
}

void SerialComm::checkReadFailure()
{
    // A read that finds nothing is no failure (as after the input was
    // discarded): the device is lost only when the system says it hung up.
    const bool gone = checkPortDevice(m_devicePath).kind == PortDevice::Kind::Absent;
    pollfd line{m_readFd, POLLIN, 0};
    if (!gone && ::poll(&line, 1, 0) >= 0 && !(line.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return;
    m_failure = std::make_unique<CommError>(gone ? CommError::Kind::NotFound : CommError::Kind::Other, m_devicePath,
                                            gone ? QStringLiteral("the device is no longer there")
                                                 : QStringLiteral("reading from the device failed"),
                                            m_target);
    // Close, so no error repeats in a busy loop.
    closeDevice();
    if (m_raising) {
        m_failurePending = true; // reported once the handler returns, as received characters are
        return;
    }
    reportFailure();
}

void SerialComm::reportFailure()
{
    // What came whole before the failure is still handed over.
    for (qint64 takenBefore = -1; inBufferCount() >= m_rThreshold && m_taken != takenBefore;) {
        takenBefore = m_taken;
        raise(comEvReceive);
    }
    m_in.clear();
    m_head = 0;
    raise(comEvPortFailed);
}

QList<SerialDeviceInfo> SerialComm::systemDevices()
{
    QList<SerialDeviceInfo> devices;
    const QFileInfoList byId = QDir(QStringLiteral("/dev/serial/by-id"))
                                   .entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        SerialDeviceInfo device;
        device.path = port.systemLocation();
        device.description = port.description();
        device.manufacturer = port.manufacturer();
        device.serialNumber = port.serialNumber();
        device.usb = port.hasVendorIdentifier();
        const QString target = QFileInfo(device.path).canonicalFilePath();
        for (const QFileInfo &link : byId)
            if (link.canonicalFilePath() == target)
                device.byIdPaths << link.absoluteFilePath();
        devices << device;
    }
    return devices;
}
