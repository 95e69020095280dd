#ifndef MODULESTABLE_H
#define MODULESTABLE_H

#include <QObject>
#include <QString>

class DbManager;
class EventLoopThread;

// Keeps the history of saved module settings in ModuleTable. The settings object emits
// `module` on every save; the row is written on a worker thread of highest priority.
class ModulesTable : public QObject
{
    Q_OBJECT
public:
    static ModulesTable* instance();

    void createDatabase(const QString& fileName);
    void startThread();
    // Returns once every module handed over before the call is committed.
    void flush();
    // For an orderly end: writes what is queued and stops the worker thread.
    void shutdown();

signals:
    void module(QString serialNumber, QString manufactorer, QString activateCode, QString cnpj, QString cnpjSWHouse,
                QString typeCert, QString uf, QString signature, QString logdllpath, QString dllpath);

private:
    ModulesTable();

    EventLoopThread* m_thread = nullptr;
    DbManager* m_manager = nullptr;
};

#endif // MODULESTABLE_H
