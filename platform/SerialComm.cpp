#include "platform/SerialComm.h"

#include "platform/core/PortName.h"
#include "platform/core/PortSettings.h"

#include <QFile>
#include <QSerialPort>

#include <unistd.h>

CommError::CommError(Kind kind, const QString &device, const QString &reason)
    : std::runtime_error((device + QLatin1String(": ") + reason).toStdString()), kind(kind), device(device),
      reason(reason)
{
}

SerialComm::SerialComm(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialComm::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialComm::onErrorOccurred);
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
                        QStringLiteral("not a port number or a device path under /dev/"));
    m_commPort = portText.trimmed();
    m_devicePath = *path;
}

bool SerialComm::portOpen() const
{
    return m_port->isOpen();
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
        return;
    }
    if (m_port->isOpen())
        return;
    const PortSettings line = *parsePortSettings(m_settings);
    m_port->setPortName(m_devicePath);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const CommError error(kindOf(m_port->error(), m_devicePath), m_devicePath, m_port->errorString());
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
                              QStringLiteral("the port refused %1 (%2)").arg(m_settings, m_port->errorString()));
        m_port->close();
        m_port->clearError();
        throw error;
    }
    m_port->clear(QSerialPort::AllDirections);
}

int SerialComm::inBufferCount() const
{
    return int(m_port->bytesAvailable());
}

QString SerialComm::input()
{
    const QByteArray bytes = m_inputLen > 0 ? m_port->read(m_inputLen) : m_port->readAll();
    m_taken += bytes.size();
    return QString::fromLatin1(bytes);
}

void SerialComm::raise(int event)
{
    m_commEvent = event;
    m_raising = true;
    emit OnComm();
    m_raising = false;
    if (m_failurePending) {
        m_failurePending = false;
        raise(comEvPortFailed);
    }
}

void SerialComm::onReadyRead()
{
    // A handler that waits on a person (a message box) runs a nested event loop;
    // characters arriving meanwhile are taken up after it returns, never inside it.
    if (m_raising) {
        m_receivePending = true;
        return;
    }
    while (m_port->isOpen() && m_port->bytesAvailable() >= m_rThreshold) {
        const qint64 takenBefore = m_taken;
        m_receivePending = false;
        raise(comEvReceive);
        if (!m_receivePending && m_taken == takenBefore)
            break; // the handler took nothing: wait for more characters
    }
}

void SerialComm::onErrorOccurred()
{
    const QSerialPort::SerialPortError error = m_port->error();
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // The device went away or cannot be read: close, so no error repeats in a busy loop.
    m_failure = std::make_unique<CommError>(kindOf(error, m_devicePath), m_devicePath, m_port->errorString());
    m_port->close();
    m_port->clearError();
    if (m_raising) {
        m_failurePending = true; // reported once the handler returns, as received characters are
        return;
    }
    raise(comEvPortFailed);
}
