#include "process/instanceguard.h"

#include "process/processlog.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

InstanceGuard::InstanceGuard(const QString& key)
    : m_key(key)
#ifndef Q_OS_UNIX
      ,
      m_segment(key)
#endif
{
}

InstanceGuard::~InstanceGuard()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock; the file stays for the next holder
#else
    if (m_segment.isAttached())
        m_segment.detach();
#endif
}

QString InstanceGuard::lockDirectory()
{
    const QString chosen = QFile::decodeName(qgetenv("ORVO_INSTANCE_LOCK_DIR"));
    if (!chosen.isEmpty())
        return chosen;
#ifdef Q_OS_UNIX
    // Not QDir::tempPath(): that follows TMPDIR, which differs between sessions of one machine.
    return QStringLiteral("/tmp");
#else
    return QDir::tempPath();
#endif
}

bool InstanceGuard::claim()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        return true;
    const QByteArray path =
        QFile::encodeName(lockDirectory() + QStringLiteral("/orvo-") + m_key + QStringLiteral(".lock"));
    // Another user's holder may own the file: reading is enough to take a lock on it.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::fchmod(fd, 0644); // whatever the umask, every user must be able to open it
    else
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Without a lock file there is no way to know; refusing would lock the technician out.
        qCWarning(lcProcess) << Q_FUNC_INFO << "lock file cannot be opened:" << path << std::strerror(errno);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        qCDebug(lcProcess) << Q_FUNC_INFO << "held by another instance:" << path;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
#else
    if (m_segment.isAttached())
        return true;
    if (m_segment.create(512, QSharedMemory::ReadWrite))
        return true;
    qCDebug(lcProcess) << Q_FUNC_INFO << "segment busy:" << m_segment.errorString();
    return false;
#endif
}
