#include "logdb/fiscalfunctiontable.h"

#include <QFileInfo>

FiscalFunctionTable::FiscalFunctionTable()
    : SingleDbOwner(QFileInfo(QStringLiteral(__FILE__)).fileName(), QThread::HighestPriority)
{
}

void FiscalFunctionTable::createDatabase(const QString& fileName)
{
    if (!createManager(fileName))
        return;
    manager()->createTableFiscalFunction();
    connect(this, &FiscalFunctionTable::fiscalFunction, manager(), &DbManager::appendFiscalFunction);
    connect(this, &FiscalFunctionTable::updateTransOrvo, manager(), &DbManager::updateTableById);
    connect(this, &FiscalFunctionTable::updateTransOrvoAll, manager(), &DbManager::updateFiscalFunctionById);
    connect(this, &FiscalFunctionTable::stopSendingCFeSignal, manager(), &DbManager::enableSentFiscalFunctionByCFe);
}

void FiscalFunctionTable::startThread()
{
    startWorker();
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
    if (!manager())
        return QJsonArray();
    return manager()->getResultTable(sql);
}
