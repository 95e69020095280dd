/*
 * Shared steps of every table owner: createManager makes the DbManager, startWorker moves it into
 * its own EventLoopThread, and flush and shutdown hand the manager to its static helpers.
 * startWorker therefore needs createManager to have run first.
 */
#include "logdb/dbowner.h"

#include "logdb/eventloopthread.h"
#include "logdb/logdblog.h"

#include <QDebug>

DbOwner::DbOwner(const QString& threadName, QThread::Priority priority)
    : QObject(nullptr), m_threadName(threadName), m_priority(priority)
{
}

bool DbOwner::createManager(const QString& fileName)
{
    // A second call keeps the first manager and its file.
    if (m_manager) {
        qCDebug(lcLogDb).noquote()
            << QStringLiteral("%1: database already created").arg(QString::fromLatin1(metaObject()->className()));
        return false;
    }
    m_manager = new DbManager(fileName); // owned by this owner for the life of the process
    DbManager::registerMetaTypes();
    return true;
}

bool DbOwner::startWorker()
{
    if (!m_manager || m_thread)
        return false;
    m_thread = new EventLoopThread(m_threadName); // lives as long as the process
    // The manager is moved before the thread starts, so its queued slots run on the worker from
    // the first event on.
    m_manager->moveToThread(m_thread);
    m_thread->start(m_priority);
    return true;
}

QThread* DbOwner::worker() const
{
    return m_thread;
}

void DbOwner::flush()
{
    DbManager::flushQueued(m_manager);
}

void DbOwner::shutdown()
{
    DbManager::stopWorker(m_manager, m_thread);
}

void DbOwner::writeSent(DbManager& db, DbManager::TABLES_DB table, int id_first, int id_last, int sent)
{
    const QString failure = QStringLiteral("update log failed: ");
    const QString name = db.getTableByName(table);
    if (name.isEmpty()) {
        qCWarning(lcLogDb).noquote() << failure + QStringLiteral("unknown table ") + QString::number(table);
        return;
    }
    // BETWEEN is inclusive: ids 10 to 12 mark rows 10, 11 and 12. Values bind as sent, id_first,
    // id_last.
    db.write(QStringLiteral("UPDATE %1 SET sent =:sent WHERE id BETWEEN :id_first AND :id_last").arg(name),
             {sent, id_first, id_last}, failure, true);
}
