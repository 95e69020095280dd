#include "logdb/sefazmessagetable.h"

#include <QFileInfo>

SefazMessageTable::SefazMessageTable()
    : SingleDbOwner(QFileInfo(QStringLiteral(__FILE__)).fileName(), QThread::NormalPriority)
{
}

void SefazMessageTable::createDatabase(const QString& fileName)
{
    if (!createManager(fileName))
        return;
    manager()->createTableSefazMsg();
    connect(this, &SefazMessageTable::sefazMessage, manager(), &DbManager::appendSefazMsg);
    connect(this, &SefazMessageTable::updateSefazMsg, manager(), &DbManager::updateTableById);
}

void SefazMessageTable::startThread()
{
    startWorker();
}

void SefazMessageTable::addSefazMessage(const QString& code, const QString& msg)
{
    emit sefazMessage(code, msg);
}

void SefazMessageTable::markSent(int id_first, int id_last, int sent)
{
    emit updateSefazMsg(DbManager::SefazMessageTable, id_first, id_last, sent);
}
