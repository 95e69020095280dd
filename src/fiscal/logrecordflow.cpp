#include "fiscal/logrecordflow.h"

#include <QDeadlineTimer>

namespace {
// A GUI thread that takes nothing for this long is busy elsewhere or runs no event loop: the
// worker then hands its batch over anyway rather than wait for ever.
const int kPatienceMs = 2000;
} // namespace

LogRecordFlow::LogRecordFlow(int window) : m_free(qMax(1, window)) {}

bool LogRecordFlow::acquire()
{
    QMutexLocker lock(&m_mutex);
    const QDeadlineTimer deadline(kPatienceMs);
    while (m_free <= 0 && !m_closed) {
        if (!m_room.wait(&m_mutex, deadline))
            break;
    }
    if (m_closed)
        return false;
    --m_free;
    return true;
}

void LogRecordFlow::release()
{
    QMutexLocker lock(&m_mutex);
    ++m_free;
    m_room.wakeAll();
}

void LogRecordFlow::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    m_room.wakeAll();
}
