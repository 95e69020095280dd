#include "instanceguard.h"

#include <QDebug>

InstanceGuard::InstanceGuard(const QString& key) : m_segment(key) {}

InstanceGuard::~InstanceGuard()
{
    if (m_segment.isAttached())
        m_segment.detach();
}

bool InstanceGuard::claim()
{
    // On Unix a segment outlives a process killed without cleanup. Attaching and detaching
    // removes it when nobody else is attached; a live holder keeps it. The second round covers a
    // stale segment whose key file had gone: the failed create brings the key file back.
    for (int round = 0; round < 2; ++round) {
        {
            QSharedMemory probe(m_segment.key());
            if (probe.attach())
                probe.detach();
        }
        if (m_segment.create(512, QSharedMemory::ReadWrite))
            return true;
        if (m_segment.error() != QSharedMemory::AlreadyExists)
            break;
    }
    qDebug() << Q_FUNC_INFO << "segment busy:" << m_segment.errorString();
    return false;
}
