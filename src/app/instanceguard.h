#ifndef INSTANCEGUARD_H
#define INSTANCEGUARD_H

#include <QSharedMemory>
#include <QString>

// Keeps a second copy of the program from running on the same machine. The holder owns a named
// shared-memory segment; a segment left behind by a killed holder is cleared before the claim,
// so a crash never locks the program out.
class InstanceGuard
{
public:
    explicit InstanceGuard(const QString& key);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process now holds the key; false when another running instance does.
    bool claim();

private:
    QSharedMemory m_segment;
};

#endif // INSTANCEGUARD_H
