#include "sefazmessagetable.h"

#include "eventloopthread.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>

SefazMessageTable* SefazMessageTable::instance()
{
    static QBasicMutex createLock;
    static SefazMessageTable* table = nullptr;
    QMutexLocker locker(&createLock);
    if (!table)
        table = new SefazMessageTable; // lives as long as the process
    return table;
}

SefazMessageTable::SefazMessageTable() : QObject(nullptr) {}

void SefazMessageTable::createDatabase(const QString& fileName)
{
    if (m_manager) {
        qDebug() << "SefazMessageTable: database already created";
        return;
    }
    m_manager = new DbManager(fileName);
    DbManager::registerMetaTypes();
    m_manager->createTableSefazMsg();
    connect(this, &SefazMessageTable::sefazMessage, m_manager, &DbManager::appendSefazMsg);
    connect(this, &SefazMessageTable::updateSefazMsg, m_manager, &DbManager::updateTableById);
}

void SefazMessageTable::startThread()
{
    if (!m_manager || m_thread)
        return;
    m_thread = new EventLoopThread(QFileInfo(QStringLiteral(__FILE__)).fileName());
    m_manager->moveToThread(m_thread);
    m_thread->start(QThread::NormalPriority);
}

void SefazMessageTable::flush()
{
    DbManager::flushQueued(m_manager);
}

void SefazMessageTable::shutdown()
{
    DbManager::stopWorker(m_manager, m_thread);
}

void SefazMessageTable::addSefazMessage(const QString& code, const QString& msg)
{
    emit sefazMessage(code, msg);
}

void SefazMessageTable::markSent(int id_first, int id_last, int sent)
{
    emit updateSefazMsg(DbManager::SefazMessageTable, id_first, id_last, sent);
}
