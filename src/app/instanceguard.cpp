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
    // removes it when nobody else is attached; a live holder keeps it.
    {
        QSharedMemory probe(m_segment.key());
        if (probe.attach())
            probe.detach();
    }
    if (m_segment.create(512, QSharedMemory::ReadWrite))
        return true;
    qDebug() << Q_FUNC_INFO << "segment busy:" << m_segment.errorString();
    return false;
}
