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

signals:
    void module(QString serialNumber, QString manufactorer, QString activateCode, QString cnpj, QString cnpjSWHouse,
                QString typeCert, QString uf, QString signature, QString logdllpath, QString dllpath);

private:
    friend class SingleDbOwner<ModulesTable>;
    ModulesTable();
};

#endif // MODULESTABLE_H
