#include "logdb/modulestable.h"

#include "logdb/dbmanager.h"

#include <QFileInfo>

ModulesTable* ModulesTable::start(const QString& fileName)
{
    ModulesTable* table = instance();
    table->createDatabase(fileName);
    table->startThread();
    return table;
}

ModulesTable::ModulesTable() : SingleDbOwner(QFileInfo(QStringLiteral(__FILE__)).fileName(), QThread::HighestPriority)
{
}

void ModulesTable::createDatabase(const QString& fileName)
{
    if (!createManager(fileName))
        return;
    manager()->createTableModule();
    connect(this, &ModulesTable::module, manager(), &DbManager::appendModule);
}

void ModulesTable::startThread()
{
    startWorker();
}
