/*
 * Lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ while the object lives, so an oversized write
 * fails with an error and the process is not killed. The destructor restores both, but only when
 * the constructor set them.
 */
#include "FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

struct FileSizeLimit::Saved {
    rlimit limit {};
    struct sigaction action {};
};

FileSizeLimit::FileSizeLimit(qint64 bytes) : m_saved(new Saved)
{
    if (::getrlimit(RLIMIT_FSIZE, &m_saved->limit) != 0)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &m_saved->action) != 0)
        return;
    rlimit limited = m_saved->limit;
    limited.rlim_cur = rlim_t(bytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if (!m_set)
        ::sigaction(SIGXFSZ, &m_saved->action, nullptr);
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_set) {
        ::setrlimit(RLIMIT_FSIZE, &m_saved->limit);
        ::sigaction(SIGXFSZ, &m_saved->action, nullptr);
    }
    delete m_saved;
}
