/*
 * Opens a master pseudo-terminal, unlocks its slave and holds one slave descriptor open in raw
 * mode. Any failure before the slave path leaves m_master at -1, so isValid is false and write
 * does nothing.
 */
#include "support/PtyPair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        closeMaster();
        return;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    // If this open fails the pair stays valid, only the slave is left unconfigured.
    m_slaveKeepOpen = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    if (m_slaveKeepOpen >= 0) {
        termios raw{};
        if (tcgetattr(m_slaveKeepOpen, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(m_slaveKeepOpen, TCSANOW, &raw);
        }
    }
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slaveKeepOpen >= 0)
        ::close(m_slaveKeepOpen);
}

void PtyPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        // An error or a zero-byte write drops the rest of the bytes without a report.
        if (n <= 0)
            break;
        done += n;
    }
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Reset to -1 so a second call, or the destructor, closes nothing twice.
    m_master = -1;
}
