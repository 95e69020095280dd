#ifndef MODULESTABLE_H
#define MODULESTABLE_H

#include "logdb/dbowner.h"

#include <QString>

// Keeps the history of saved module settings in ModuleTable. The settings object emits
// `module` on every save; the row is written on a worker thread of highest priority.
class ModulesTable : public SingleDbOwner<ModulesTable>
{
    Q_OBJECT
public:
    // The program's start-up of the module table on `fileName`: the manager, its table, its thread.
    static ModulesTable* start(const QString& fileName = QStringLiteral("zev_db.db"));

    void createDatabase(const QString& fileName);
    void startThread();

    // ModuleTable on `db`: one row per serial number, the latest save replacing the one before.
    static void createSchema(DbManager& db);
    // Writes a saved module, committed at once; a module without a serial number writes nothing.
    static void writeModule(DbManager& db, const QString& serialNumber, const QString& manufactorer,
                            const QString& activateCode, const QString& cnpj, const QString& cnpjSWHouse,
                            const QString& typeCert, const QString& uf, const QString& signature,
                            const QString& logdllpath, const QString& dllpath);

signals:
    void module(QString serialNumber, QString manufactorer, QString activateCode, QString cnpj, QString cnpjSWHouse,
                QString typeCert, QString uf, QString signature, QString logdllpath, QString dllpath);

private:
    friend class SingleDbOwner<ModulesTable>;
    ModulesTable();
};

#endif // MODULESTABLE_H
