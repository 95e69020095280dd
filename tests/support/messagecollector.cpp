/*
 * Gathers Qt log messages for tests: the constructor puts itself in one process-wide atomic slot
 * and installs a static handler, which appends each text to that collector's locked list and, with
 * passOn, forwards it to the handler it replaced; the destructor reinstalls that handler.
 */
#include "messagecollector.h"

#include <atomic>

namespace OrvoTest {

namespace {
std::atomic<MessageCollector*> s_active{nullptr};
} // namespace

MessageCollector::MessageCollector(bool passOn) : m_passOn(passOn)
{
    s_active.store(this);
    m_previous = qInstallMessageHandler(&MessageCollector::handler);
}

MessageCollector::~MessageCollector()
{
    qInstallMessageHandler(m_previous);
    s_active.store(nullptr);
}

void MessageCollector::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    MessageCollector* collector = s_active.load();
    if (!collector)
        return;
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker locker(&collector->m_lock);
        collector->m_messages.append(text);
        if (collector->m_passOn)
            previous = collector->m_previous;
    }
    // The forwarding call runs after the lock is released, so the previous handler never runs
    // while m_lock is held.
    if (previous)
        previous(type, context, text);
}

QStringList MessageCollector::messages() const
{
    QMutexLocker locker(&m_lock);
    return m_messages;
}

bool MessageCollector::contains(const QString& text) const
{
    QMutexLocker locker(&m_lock);
    for (const QString& message : m_messages) {
        if (message.contains(text))
            return true;
    }
    return false;
}

void MessageCollector::clear()
{
    QMutexLocker locker(&m_lock);
    m_messages.clear();
}

} // namespace OrvoTest
