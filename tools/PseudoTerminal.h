#pragma once
// A pseudo-terminal standing in for a serial line: the program opens the slave
// by its path as its serial port; the master is the instrument's end.

#include <QByteArray>
#include <QString>

class PseudoTerminal {
public:
    enum class Slave {
        KeptOpen, // stays configured between the program's opens of it
        Closed,   // the master sees a hang-up until a program opens the slave
    };

    // The slave is made raw, so nothing written is translated or echoed.
    explicit PseudoTerminal(Slave slave = Slave::KeptOpen);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0; }
    int master() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

    // All of bytes, waiting while the line is full.
    void write(const QByteArray &bytes);
    // Like unplugging the device.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
