#pragma once
// The serial port component: a port configured by a settings text and a port
// text, read as text one character per byte, that raises OnComm (CommEvent 2)
// once RThreshold or more characters wait (the program sets it to a record's length).

#include "platform/core/PortName.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

class QSerialPort;
class QSocketNotifier;

class CommError : public std::runtime_error {
public:
    enum class Kind { BadSettings, BadPort, NotFound, PermissionDenied, Busy, Unsupported, Other };
    CommError(Kind kind, const QString &device, const QString &reason, const QString &target = {});

    Kind kind;
    QString device; // the device path, or the port text when it names none
    QString reason; // what the system said, in words
    QString target; // the device the path leads to through symbolic links, when it differs
};

class SerialComm : public QObject {
    Q_OBJECT
public:
    // CommEvent codes.
    static constexpr int comEvReceive = 2;
    static constexpr int comEvPortFailed = 1100; // the open port failed (device gone, read error) and was closed
    // Characters kept waiting at most; beyond it the system's buffer holds them
    // (a flood from a pseudo-terminal then waits in its writer).
    static constexpr int MaxWaiting = 1 << 20;

    explicit SerialComm(QObject *parent = nullptr);
    ~SerialComm() override;

    // Written only while the port is closed. Throws CommError(BadSettings) for a text the port cannot use.
    void setSettings(const QString &settings);
    QString settings() const { return m_settings; }

    // A port number ("1" is /dev/ttyS0) or the absolute path of a device.
    // Written only while the port is closed. Throws CommError(BadPort) for a text that names no device.
    void setCommPort(const QString &portText);
    QString commPort() const { return m_commPort; }
    QString devicePath() const { return m_devicePath; }

    bool portOpen() const;
    // Whether the path leads again to a device that can be the one lost: a
    // serial port, or a pseudo-terminal behind a link replaced since the last
    // open (a lost pseudo-terminal's number soon serves unrelated programs).
    bool deviceReturned() const;
    // Opening starts with empty buffers; closing discards what was not read.
    // Only terminals are opened: anything else is refused before it is touched.
    // Throws CommError when the port cannot be opened; it then stays closed.
    void setPortOpen(bool open);

    // Characters that must wait before OnComm reports a receive event.
    void setRThreshold(int count) { m_rThreshold = count; }
    int rThreshold() const { return m_rThreshold; }

    // 0: Input returns everything waiting; n: at most n characters.
    void setInputLen(int length) { m_inputLen = length; }
    int inBufferCount() const { return int(m_in.size() - m_head); }
    QString input();
    // Drops everything received and not yet taken, here and in the system's buffers.
    void discardInput();
    // Writes to the open port at once, as far as the system takes it; the rest
    // follows from the event loop. False when the port is closed or the write failed.
    bool output(const QByteArray &bytes);

    // Characters crowding in (more than one read's worth every few
    // milliseconds) are read together: after a read the port rests a moment,
    // so one wake-up takes several records, not one each. A quiet line and a
    // burst are read at once. Whoever shows what was received calls
    // takeRestingNow() before showing it, so nothing waits longer than that.
    static constexpr int RestMs = 2;
    bool resting() const { return m_rest.isActive(); }
    // Ends a rest: reads what the system holds and raises the receive event for it.
    void takeRestingNow();

    int commEvent() const { return m_commEvent; }
    // Why the port failed, for comEvPortFailed.
    const CommError *failure() const { return m_failure.get(); }

    // The serial devices present, for choosing a port; tests put in a lister of their own.
    using DeviceLister = std::function<QList<SerialDeviceInfo>()>;
    static QList<SerialDeviceInfo> systemDevices();
    void setDeviceLister(DeviceLister lister) { m_lister = std::move(lister); }
    QList<SerialDeviceInfo> devices() const { return m_lister(); }

signals:
    void OnComm();

private:
    void onReadNotice();
    void endRest();
    // Reads what the system holds: the characters read, or -1 when the read failed.
    qint64 readWaiting();
    // Reads, and raises the receive event for what came: the characters read.
    qint64 takeWaiting();
    void restIfCrowded(qint64 read);
    void updateNotices();
    void checkReadFailure();
    void closeDevice();
    void deliver();
    void deliverLater();
    void raise(int event);
    void reportFailure();

    // Qt opens, locks and configures the device, for writing only; it is read
    // here, through a descriptor of its own, so when to read is this class's choice.
    QSerialPort *m_port;
    int m_readFd = -1;
    QSocketNotifier *m_readNotice = nullptr;
    QTimer m_rest;
    QElapsedTimer m_sinceRead; // since the last read that found characters
    QString m_settings = QStringLiteral("9600,n,8,1");
    QString m_commPort = QStringLiteral("1");
    QString m_devicePath = QStringLiteral("/dev/ttyS0");
    QString m_target; // where the path led through symbolic links at the last open, when elsewhere
    QByteArray m_linkAtOpen; // the path's own identity at the last open, when a symbolic link
    int m_rThreshold = 1;
    int m_inputLen = 0;
    int m_commEvent = 0;
    // Received characters not yet taken, from m_head on. The port is read into
    // it at every notification, whatever else runs, so a handler waiting on a
    // person never leaves the line unread.
    QByteArray m_in;
    qsizetype m_head = 0;
    qint64 m_taken = 0; // characters handed out by input(), to tell whether a handler took any
    bool m_raising = false;
    QTimer m_nextTurn; // the next receive event, at the next turn of the event loop
    bool m_receivePending = false;
    bool m_failurePending = false;
    std::unique_ptr<CommError> m_failure;
    DeviceLister m_lister = &SerialComm::systemDevices;
};
