#ifndef DBOWNER_H
#define DBOWNER_H

#include "logdb/dbmanager.h"

#include <QObject>
#include <QString>
#include <QThread>

class EventLoopThread;

// What every owner of database tables does the same way: it makes its database manager on a file,
// moves it into a worker thread of its own and starts that thread, waits for what it queued, and
// stops the thread in order at the end. Writes reach the manager as queued calls.
class DbOwner : public QObject
{
    Q_OBJECT
public:
    // Returns once every write handed over before the call is committed to the file.
    virtual void flush();
    // For an orderly end: writes everything still queued and stops the worker thread.
    virtual void shutdown();

    // Marks the rows `id_first` to `id_last` of a table kept for forwarding as `sent`; a value that
    // names no table writes nothing.
    static void writeSent(DbManager& db, DbManager::TABLES_DB table, int id_first, int id_last, int sent);

protected:
    // `threadName` names the worker thread, after the owner's source file.
    DbOwner(const QString& threadName, QThread::Priority priority);

    // Makes the manager on `fileName` in the database folder; false (and a debug line) when it is
    // already there.
    bool createManager(const QString& fileName);
    // Moves the manager into its new worker thread and starts it; false when there is no manager
    // or the thread runs already.
    bool startWorker();

    DbManager* manager() const { return m_manager; }
    QThread* worker() const;

private:
    QString m_threadName;
    QThread::Priority m_priority;
    EventLoopThread* m_thread = nullptr;
    DbManager* m_manager = nullptr;
};

// An owner of which the process has one, made on first use and kept until the process ends:
// `class Table : public SingleDbOwner<Table>`, with SingleDbOwner<Table> a friend so it may call
// the private constructor.
template <typename Owner> class SingleDbOwner : public DbOwner
{
public:
    static Owner* instance()
    {
        static Owner* const owner = new Owner;
        return owner;
    }

protected:
    using DbOwner::DbOwner;
};

#endif // DBOWNER_H
