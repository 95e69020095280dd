/*
 * Stores saved module settings in a ring table through a single database owner on a
 * highest-priority worker thread. start creates the manager and the schema, connects the module
 * signal to writeModule, then starts the worker. The manager is the connection's context object,
 * so each emission is delivered in the manager's thread and the row is written there. Each write
 * replaces the row with the same serial number and is committed at once.
 */
#include "logdb/modulestable.h"

#include "logdb/dbmanager.h"
#include "logdb/logdblog.h"

#include <QDebug>

#include <QFileInfo>

ModulesTable* ModulesTable::start(const QString& fileName)
{
    ModulesTable* table = instance();
    table->createDatabase(fileName);
    table->startThread();
    return table;
}

// The first argument is this source file's base name, taken from __FILE__.
ModulesTable::ModulesTable() : SingleDbOwner(QFileInfo(QStringLiteral(__FILE__)).fileName(), QThread::HighestPriority)
{
}

void ModulesTable::createDatabase(const QString& fileName)
{
    // When the manager cannot be created, no schema is made and no signal is connected, so later
    // emissions of module write nothing.
    if (!createManager(fileName))
        return;
    DbManager* db = manager();
    createSchema(*db);
    // The lambda holds a raw pointer to the manager; with db as the context object, the connection
    // ends when the manager is destroyed.
    connect(this, &ModulesTable::module, db,
            [db](const QString& serialNumber, const QString& manufactorer, const QString& activateCode,
                 const QString& cnpj, const QString& cnpjSWHouse, const QString& typeCert, const QString& uf,
                 const QString& signature, const QString& logdllpath, const QString& dllpath) {
                writeModule(*db, serialNumber, manufactorer, activateCode, cnpj, cnpjSWHouse, typeCert, uf, signature,
                            logdllpath, dllpath);
            });
}

void ModulesTable::startThread()
{
    startWorker();
}

void ModulesTable::createSchema(DbManager& db)
{
    // UNIQUE on the serial number is what lets INSERT OR REPLACE in writeModule overwrite the
    // earlier save of the same module; the table is bounded at 1000 rows.
    db.createRingTable(DbManager::ModuleTable,
                       QStringLiteral("serialnumber VARCHAR(50) UNIQUE NOT NULL, manufactorer VARCHAR(32), "
                                      "activatecode VARCHAR(32), cnpjcompany VARCHAR(18), cnpjswhouse VARCHAR(18), "
                                      "typecert VARCHAR(32), uf VARCHAR(32), logdllpath TEXT, dllpath TEXT, "
                                      "signature TEXT"),
                       1000);
}

void ModulesTable::writeModule(DbManager& db, const QString& serialNumber, const QString& manufactorer,
                               const QString& activateCode, const QString& cnpj, const QString& cnpjSWHouse,
                               const QString& typeCert, const QString& uf, const QString& signature,
                               const QString& logdllpath, const QString& dllpath)
{
    if (serialNumber.isEmpty()) {
        qCDebug(lcLogDb) << "add log failed: name cannot be empty";
        return;
    }
    // Bind values are positional and follow the column list, so signature goes last in the list
    // although it is the eighth parameter of this method; the last argument is the prefix of the
    // failure message.
    db.write(
        QStringLiteral("INSERT OR REPLACE INTO %1 (serialnumber, manufactorer, activatecode, cnpjcompany, "
                       "cnpjswhouse, typecert, uf, logdllpath, dllpath, signature) VALUES (:snu, :manu, :code, "
                       ":cnpjc, :cnpjsw, :typc, :uf, :logdllpath, :dllpath, :sig)")
            .arg(db.getTableByName(DbManager::ModuleTable)),
        {serialNumber, manufactorer, activateCode, cnpj, cnpjSWHouse, typeCert, uf, logdllpath, dllpath, signature},
        QStringLiteral("add log failed: "));
    // A saved module is read back at once by the settings page: do not keep it waiting.
    db.commitPending();
}
