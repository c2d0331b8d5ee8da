#include "platform/SerialComm.h"

#include "platform/core/PortSettings.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

CommError::CommError(Kind kind, const QString &device, const QString &reason, const QString &target)
    : std::runtime_error((device + QLatin1String(": ") + reason).toStdString()), kind(kind), device(device),
      reason(reason), target(target)
{
}

namespace {
// What Qt itself may hold: it stops reading the device when that much waits in it.
constexpr qint64 QtReadBuffer = 1 << 16;
} // namespace

SerialComm::SerialComm(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, &SerialComm::deliver);
    m_port->setReadBufferSize(QtReadBuffer);
    connect(m_port, &QSerialPort::readyRead, this, &SerialComm::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialComm::onErrorOccurred);
    // A handler raised inside Qt's read notice that waits on a person gets no
    // further notice from Qt, which keeps reading into its own buffer: what it
    // read is taken into this one at every turn of the event loop meanwhile.
    if (QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance(thread())) {
        const auto takeWhatQtRead = [this] {
            if (m_raisedInReadNotice && m_port->isOpen() && m_port->bytesAvailable() > 0) {
                readWaiting();
                m_receivePending = true;
            }
        };
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, takeWhatQtRead);
        connect(loop, &QAbstractEventDispatcher::awake, this, takeWhatQtRead);
    }
}

SerialComm::~SerialComm() = default;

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
    return m_port->isOpen();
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
        m_port->close();
        m_in.clear();
        m_head = 0;
        return;
    }
    if (m_port->isOpen())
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
    if (!m_port->open(QIODevice::ReadWrite)) {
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
    m_port->clear(QSerialPort::AllDirections);
    m_in.clear();
    m_head = 0;
    m_linkAtOpen = linkIdentity(m_devicePath);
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
    if (m_port->isOpen())
        m_port->clear(QSerialPort::Input);
}

void SerialComm::readWaiting()
{
    const qint64 available = std::min<qint64>(m_port->bytesAvailable(), MaxWaiting - inBufferCount());
    if (available <= 0)
        return;
    if (m_head > 0 && m_head >= m_in.size() / 2) {
        m_in.remove(0, m_head);
        m_head = 0;
        if (m_in.capacity() > 4 * m_in.size() + (1 << 16))
            m_in.squeeze();
    }
    const qsizetype before = m_in.size();
    m_in.resize(before + available);
    const qint64 read = m_port->read(m_in.data() + before, available);
    m_in.resize(before + std::max<qint64>(read, 0));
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
    if (!m_port->isOpen())
        return;
    readWaiting(); // what Qt held back while this buffer was full
    if (inBufferCount() < m_rThreshold)
        return;
    const qint64 takenBefore = m_taken;
    m_receivePending = false;
    raise(comEvReceive);
    // Further events come one per turn of the event loop, so a press of the
    // start button or a click is taken between them however much waits. When
    // the handler took all there was, the next characters bring the next turn;
    // but Qt gives no notice of characters it held back while this buffer was
    // full, so those bring a turn of their own.
    const bool more = inBufferCount() >= m_rThreshold || m_port->bytesAvailable() > 0;
    if (m_receivePending || (m_taken != takenBefore && more))
        deliverLater();
}

void SerialComm::deliverLater()
{
    // A timer, not a posted event: an event posted before a modal loop was
    // opened by another posted event waits until something else is posted.
    if (!m_nextTurn.isActive())
        m_nextTurn.start();
}

void SerialComm::onReadyRead()
{
    readWaiting();
    if (m_raising) {
        m_receivePending = true;
        return;
    }
    // Raised at once, in the turn that read the characters.
    m_raisedInReadNotice = true;
    deliver();
    m_raisedInReadNotice = false;
}

void SerialComm::onErrorOccurred()
{
    const QSerialPort::SerialPortError error = m_port->error();
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // Qt calls a read that finds nothing an error (as after the input was
    // discarded; "Resource temporarily unavailable" comes as ResourceError):
    // the device is lost only when the system says it hung up.
    const bool gone = checkPortDevice(m_devicePath).kind == PortDevice::Kind::Absent;
    pollfd line{int(m_port->handle()), POLLIN, 0};
    if (!gone && ::poll(&line, 1, 0) >= 0 && !(line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        m_port->clearError();
        // A ResourceError stops Qt's read notifications; setting the buffer size starts them again.
        m_port->setReadBufferSize(m_port->readBufferSize());
        return;
    }
    // After a lost device Qt's text is often a stale one ("File exists"): say what is known instead.
    m_failure = std::make_unique<CommError>(gone ? CommError::Kind::NotFound : kindOf(error, m_devicePath),
                                            m_devicePath,
                                            gone ? QStringLiteral("the device is no longer there")
                                                 : QStringLiteral("reading from the device failed"),
                                            m_target);
    // Close, so no error repeats in a busy loop.
    readWaiting();
    m_port->close();
    m_port->clearError();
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
