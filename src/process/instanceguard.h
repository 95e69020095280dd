#ifndef INSTANCEGUARD_H
#define INSTANCEGUARD_H

#include <QString>

#ifndef Q_OS_UNIX
#include <QSharedMemory>
#endif

// Keeps a second copy of the program from running on the same machine. The holder owns a lock the
// operating system releases when the holder ends, also after a crash, so a killed copy never locks
// the program out. The lock is machine-wide: it does not follow per-user or per-session variables
// such as TMPDIR. Only ORVO_INSTANCE_LOCK_DIR moves it, so that tests and the demo run in sandboxes
// of their own.
class InstanceGuard
{
public:
    explicit InstanceGuard(const QString& key);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process now holds the key; false when another running instance does.
    bool claim();

    // Where the lock lives on this machine.
    static QString lockDirectory();

private:
    QString m_key;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    QSharedMemory m_segment;
#endif
};

#endif // INSTANCEGUARD_H
