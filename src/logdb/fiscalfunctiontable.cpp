#include "fiscalfunctiontable.h"

#include "eventloopthread.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>

FiscalFunctionTable* FiscalFunctionTable::instance()
{
    static QBasicMutex createLock;
    static FiscalFunctionTable* table = nullptr;
    QMutexLocker locker(&createLock);
    if (!table)
        table = new FiscalFunctionTable; // lives as long as the process
    return table;
}

FiscalFunctionTable::FiscalFunctionTable() : QObject(nullptr) {}

void FiscalFunctionTable::createDatabase(const QString& fileName)
{
    if (m_manager) {
        qDebug() << "FiscalFunctionTable: database already created";
        return;
    }
    m_manager = new DbManager(fileName);
    DbManager::registerMetaTypes();
    m_manager->createTableFiscalFunction();
    connect(this, &FiscalFunctionTable::fiscalFunction, m_manager, &DbManager::appendFiscalFunction);
    connect(this, &FiscalFunctionTable::updateTransOrvo, m_manager, &DbManager::updateTableById);
    connect(this, &FiscalFunctionTable::updateTransOrvoAll, m_manager, &DbManager::updateFiscalFunctionById);
    connect(this, &FiscalFunctionTable::stopSendingCFeSignal, m_manager, &DbManager::enableSentFiscalFunctionByCFe);
}

void FiscalFunctionTable::startThread()
{
    if (!m_manager || m_thread)
        return;
    m_thread = new EventLoopThread(QFileInfo(QStringLiteral(__FILE__)).fileName());
    m_manager->moveToThread(m_thread);
    m_thread->start(QThread::HighestPriority);
}

void FiscalFunctionTable::flush()
{
    DbManager::flushQueued(m_manager);
}

void FiscalFunctionTable::shutdown()
{
    DbManager::stopWorker(m_manager, m_thread);
}

void FiscalFunctionTable::addFiscalFunction(const QString& serialNumber, const QString& code, const QString& session,
                                            const QString& source, const QString& msg, int msg_size)
{
    emit fiscalFunction(serialNumber, code, session, source, msg, msg_size);
}

void FiscalFunctionTable::markSent(int id_first, int id_last, int sent)
{
    emit updateTransOrvo(DbManager::FiscalFunctionTable, id_first, id_last, sent);
}

void FiscalFunctionTable::markSentTrans(int id_first, int id_last, int senttrans)
{
    emit updateTransOrvoAll(id_first, id_last, senttrans);
}

void FiscalFunctionTable::stopSendingCFe(const QString& cfe)
{
    emit stopSendingCFeSignal(cfe);
}

QJsonArray FiscalFunctionTable::getResultTable(const QString& sql)
{
    if (!m_manager)
        return QJsonArray();
    return m_manager->getResultTable(sql);
}
