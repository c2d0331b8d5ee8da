/*
 * Sets up a pseudo-terminal whose slave acts as a serial port: it opens the master, unlocks the
 * slave, makes it raw and records its path. The slave descriptor is either kept or closed, as the
 * constructor is asked. Any failure on the way closes the master, so isValid() is false and the
 * slave path stays empty. write pushes bytes into the master, and closeMaster ends the line as an
 * unplugged device would.
 */
#include "tools/PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal(Slave slave)
{
    // Not inherited by child processes: a program under test started meanwhile
    // would hold the line open, and closing the master would unplug nothing.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return;
    // The slave can be opened only after grantpt and unlockpt succeed; ptsname is called only
    // then.
    const char *slaveName = grantpt(m_master) == 0 && unlockpt(m_master) == 0 ? ptsname(m_master) : nullptr;
    const int slaveFd = slaveName ? ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    termios raw{};
    // The settings must be read before they can be changed; failing here also undoes the master.
    if (slaveFd < 0 || tcgetattr(slaveFd, &raw) != 0) {
        if (slaveFd >= 0)
            ::close(slaveFd);
        closeMaster();
        return;
    }
    // Turns off echo, line editing and translations such as CR to LF.
    cfmakeraw(&raw);
    tcsetattr(slaveFd, TCSANOW, &raw);
    m_slavePath = QString::fromLocal8Bit(slaveName);
    if (slave == Slave::KeptOpen)
        m_slave = slaveFd;
    else
        ::close(slaveFd);
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

// A short write goes on from where it stopped. An error or a zero-byte write ends the loop,
// leaving the rest unwritten without report.
void PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
}

// Leaves m_master at -1, so later calls do nothing and write returns at once.
void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
