#include "modulestable.h"

#include "dbmanager.h"
#include "eventloopthread.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>

ModulesTable* ModulesTable::instance()
{
    static QBasicMutex createLock;
    static ModulesTable* table = nullptr;
    QMutexLocker locker(&createLock);
    if (!table)
        table = new ModulesTable; // lives as long as the process
    return table;
}

ModulesTable::ModulesTable() : QObject(nullptr) {}

void ModulesTable::createDatabase(const QString& fileName)
{
    if (m_manager) {
        qDebug() << "ModulesTable: database already created";
        return;
    }
    m_manager = new DbManager(fileName);
    DbManager::registerMetaTypes();
    m_manager->createTableModule();
    connect(this, &ModulesTable::module, m_manager, &DbManager::appendModule);
}

void ModulesTable::startThread()
{
    if (!m_manager || m_thread)
        return;
    m_thread = new EventLoopThread(QFileInfo(QStringLiteral(__FILE__)).fileName());
    m_manager->moveToThread(m_thread);
    m_thread->start(QThread::HighestPriority);
}

void ModulesTable::flush()
{
    DbManager::flushQueued(m_manager);
}

void ModulesTable::shutdown()
{
    DbManager::stopWorker(m_manager, m_thread);
}
