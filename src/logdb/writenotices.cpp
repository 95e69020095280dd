/*
 * Collects write-failure notices in one process-wide object that lives in the application's main
 * thread. report logs each notice and passes it to add in that thread, by a direct call or a
 * queued one. add drops duplicates, keeps the newest three and emits textChanged, and dismiss
 * empties the list.
 */
#include "logdb/writenotices.h"

#include "logdb/logdblog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QThread>

WriteNotices* WriteNotices::instance()
{
    static QBasicMutex lock;
    static WriteNotices* instance = nullptr; // lives as long as the process
    QMutexLocker locker(&lock);
    if (!instance) {
        instance = new WriteNotices;
        // Whichever thread reports first, the notices live where the window does.
        if (QCoreApplication::instance() && instance->thread() != QCoreApplication::instance()->thread())
            instance->moveToThread(QCoreApplication::instance()->thread());
    }
    return instance;
}

void WriteNotices::report(const QString& notice)
{
    if (notice.isEmpty())
        return;
    qCWarning(lcLogDb).noquote() << notice;
    WriteNotices* notices = instance();
    // From another thread the call is queued, so m_notices is changed only in the object's own
    // thread.
    if (QThread::currentThread() == notices->thread())
        notices->add(notice);
    else
        QMetaObject::invokeMethod(
            notices, [notices, notice] { notices->add(notice); }, Qt::QueuedConnection);
}

void WriteNotices::add(const QString& notice)
{
    // A notice already shown is not added again, so it keeps its place and no signal is emitted.
    if (m_notices.contains(notice))
        return;
    m_notices.append(notice);
    // Example: with three notices shown, a fourth pushes out the oldest.
    while (m_notices.size() > kMaxShown)
        m_notices.removeFirst();
    emit textChanged(text());
}

void WriteNotices::dismiss()
{
    // Nothing shown means no signal.
    if (m_notices.isEmpty())
        return;
    m_notices.clear();
    emit textChanged(QString());
}
