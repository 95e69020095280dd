/*
 * Manages one SQLite file shared by several threads. Each thread gets its own named connection,
 * opened lazily with WAL settings, and createRingTable builds tables that keep a bounded number of
 * rows. Writes on the manager's own thread are grouped into one transaction, committed after 1000
 * rows, after 20 ms, or when the queued commit runs; prepared statements are cached per
 * connection. Failures are logged once while they repeat and announced to the technician.
 * stopWorker releases the worker's connection on that thread before it ends, and flushQueued
 * commits pending rows from any thread.
 */
#include "logdb/dbmanager.h"

#include "logdb/integritycheck.h"
#include "logdb/logdblog.h"
#include "logdb/privatefiles.h"
#include "logdb/writenotices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMetaEnum>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <QThreadStorage>

#include <cstdio>

namespace {
// A group of queued inserts is committed when it reaches this size or age, so a long burst
// never keeps the write lock from the other connections for long.
const int kGroupMaxRows = 1000;
// Age is measured from the group's opening and checked only when a row is added. A quiet group is
// committed by the commitPending that openGroup queues.
const int kGroupMaxMs = 20;

// Together these make ring tables. createRingTable's trigger sets seq to id modulo the ring size,
// so with a ring of 1000 the row with id 1001 takes seq 1, and the row with id 1 that held it is
// replaced.
const char* const kIdSeqColumns = "id INTEGER NOT NULL PRIMARY KEY ON CONFLICT REPLACE AUTOINCREMENT, "
                                  "seq INTEGER CONSTRAINT ix1Seq UNIQUE ON CONFLICT REPLACE, ";

// Connections of a thread that ends are removed with it: a later thread that gets the same
// address must not inherit a connection it is not allowed to use.
class ConnectionReaper
{
public:
    ~ConnectionReaper()
    {
        // Each handle lives in its own block so it is gone before removeDatabase, which Qt
        // otherwise warns about as a connection still in use.
        for (const QString& name : qAsConst(m_names)) {
            if (!QSqlDatabase::contains(name))
                continue;
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
    QSet<QString> m_names;
};

QThreadStorage<ConnectionReaper*>& reapers()
{
    // QThreadStorage deletes each thread's reaper when that thread finishes, and the reaper's
    // destructor then removes its connections.
    static QThreadStorage<ConnectionReaper*> storage;
    return storage;
}

void reapWithThread(const QString& name)
{
    // The main thread's connections live as long as the process.
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or on the application's thread, no connection is registered
    // for removal.
    if (!app || QThread::currentThread() == app->thread())
        return;
    if (!reapers().hasLocalData())
        reapers().setLocalData(new ConnectionReaper);
    reapers().localData()->m_names.insert(name);
}

QString threadConnectionBase()
{
    // Named after the QThread object's address in hex, so a thread finds its own connection on
    // every call. A later thread at a recycled address is handled in threadConnectionName.
    return QStringLiteral("local_db_") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
}

QString threadId()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16);
}
} // namespace

// Marks a write operation in progress on the manager's thread, so a nested write (a debug line
// of a failing insert, captured and stored directly) does not reuse a statement still in use.
class DbWriteScope
{
public:
    // Only writes on the manager's own thread count toward m_writeDepth, since only those use the
    // statement cache.
    explicit DbWriteScope(DbManager* manager) : m_manager(manager), m_own(QThread::currentThread() == manager->thread())
    {
        if (m_own)
            ++m_manager->m_writeDepth;
    }
    ~DbWriteScope()
    {
        if (m_own)
            --m_manager->m_writeDepth;
    }
    DbWriteScope(const DbWriteScope&) = delete;
    DbWriteScope& operator=(const DbWriteScope&) = delete;

private:
    DbManager* m_manager;
    bool m_own;
};

DbManager::DbManager(const QString& fileName, QObject* parent) : QObject(parent)
{
    init(defaultDirectory(), fileName);
}

DbManager::DbManager(const QString& directory, const QString& fileName, QObject* parent) : QObject(parent)
{
    // The folder is made before init resolves its absolute path and runs the start-up check on the
    // file.
    QDir().mkpath(directory);
    init(directory, fileName);
}

DbManager::~DbManager() = default;

void DbManager::init(const QString& directory, const QString& fileName)
{
    m_databaseDir = QDir(directory).absolutePath();
    m_databasePath = m_databaseDir + QLatin1Char('/') + fileName;
    // The integrity check on the path runs before any connection opens the file.
    moveAsideIfDamaged();
    // The shop's records are its owner's alone; SQLite gives its journal files the mode of the file.
    PrivateFiles::secure(
        m_databaseDir, fileName,
        {fileName + QStringLiteral("-wal"), fileName + QStringLiteral("-shm"), fileName + QStringLiteral("-journal")});
}

QString DbManager::defaultDirectory()
{
#ifdef Q_OS_WIN
    // On Windows the folder sits at the root of the drive; elsewhere it sits under the user's
    // generic data location.
    const QString root = QDir::rootPath();
#else
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    const QString central = QDir(root).absoluteFilePath(QStringLiteral("Central Orvo"));
    qCDebug(lcLogDb) << "[LogDbManager]" << central;

    // Both folders must be ours: a "Central Orvo" that cannot be made must not leave the file in
    // whatever folder happens to be its parent.
    QString dir = central + QStringLiteral("/database");
    // The folder must exist, be a directory and be writable after mkpath; otherwise the
    // application's own data location is used.
    const bool usable = QDir().mkpath(dir) && QFileInfo(dir).isDir() && QFileInfo(dir).isWritable();
    if (!usable) {
        const QString fallback =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/database");
        qCWarning(lcLogDb) << "[LogDbManager] folder cannot be used:" << dir << "using" << fallback;
        QDir().mkpath(fallback);
        dir = fallback;
    }
    // The parent folder is secured only when the chosen folder is actually under it.
    if (usable && QFileInfo(central).isDir())
        PrivateFiles::secure(central, QString());
    qCDebug(lcLogDb) << "[LogDbManager] database folder:" << dir;
    return dir;
}

void DbManager::registerMetaTypes()
{
    // Registered under both class names, so queued calls that name the type either way resolve.
    qRegisterMetaType<DbManager::TABLES_DB>("DbManager::TABLES_DB");
    qRegisterMetaType<DbManager::TABLES_DB>("LogDbManager::TABLES_DB");
}

void DbManager::flushQueued(DbManager* manager)
{
    // On the worker's own thread the commit runs directly. From another thread the call blocks
    // until the worker runs it, so the worker's event loop must be running; for a stopped worker
    // nothing is done.
    if (!manager)
        return;
    QThread* worker = manager->thread();
    if (worker == QThread::currentThread())
        manager->commitPending();
    else if (worker && worker->isRunning())
        QMetaObject::invokeMethod(manager, "commitPending", Qt::BlockingQueuedConnection);
}

void DbManager::stopWorker(DbManager* manager, QThread* worker)
{
    if (!manager)
        return;
    // When the worker cannot be waited on (absent, the current thread, or not running), resources
    // are released directly, and only if the manager lives on this thread.
    if (!worker || worker == QThread::currentThread() || !worker->isRunning()) {
        if (manager->thread() == QThread::currentThread())
            manager->releaseThreadResources();
        return;
    }
    // The release runs on the worker before quit, so the thread that owns the connection is the
    // one that closes it. wait then blocks until the thread has ended.
    if (manager->thread() == worker)
        QMetaObject::invokeMethod(manager, "releaseThreadResources", Qt::BlockingQueuedConnection);
    worker->quit();
    worker->wait();
}

void DbManager::moveAsideIfDamaged()
{
    IntegrityCheck::atStart(m_databasePath);
}

bool DbManager::isOpen()
{
    const QString name = threadConnectionName();
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

QString DbManager::connectionDb(QSqlDatabase& db)
{
    // Gives up after 100 ms and returns an empty name, which threadConnection turns into an
    // invalid database.
    if (!m_lock.tryLock(100))
        return QString();
    const QString name = threadConnectionName();
    if (!QSqlDatabase::contains(name)) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_databasePath);
        if (db.open()) {
            QSqlQuery pragma(db);
            pragma.exec(QStringLiteral("PRAGMA page_size = 4096"));
            pragma.exec(QStringLiteral("PRAGMA cache_size = 16384"));
            pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            // Only a connection that opened is registered to be removed when its thread ends.
            reapWithThread(name);
            qCDebug(lcLogDb) << "Database: connection ok" << m_databasePath << name;
        } else {
            qCWarning(lcLogDb) << "Error: connection with database fail" << m_databasePath << db.lastError().text();
        }
    } else {
        // An existing connection of this thread is reused and reopened if it was closed.
        db = QSqlDatabase::database(name, false);
        if (!db.isOpen())
            db.open();
    }
    m_connectionName = name;
    m_lock.unlock();
    return name;
}

QString DbManager::threadConnectionName() const
{
    const QString name = threadConnectionBase();
    if (!QSqlDatabase::contains(name))
        return name;
    QSqlDatabase existing = QSqlDatabase::database(name, false);
    // An invalid handle for a known name is a leftover. The local handle is cleared before
    // removeDatabase so no reference to it remains.
    if (!existing.isValid()) {
        // Left behind by a finished thread that had the same address.
        existing = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return name;
    }
    // Another manager of this thread may work on another file.
    if (existing.databaseName() != m_databasePath)
        return name + QLatin1Char('_') + QString::number(qHash(m_databasePath), 16);
    return name;
}

QSqlDatabase DbManager::threadConnection()
{
    QSqlDatabase db;
    if (connectionDb(db).isEmpty())
        return QSqlDatabase();
    return db;
}

QString DbManager::getTableByName(DbManager::TABLES_DB table)
{
    // Out-of-range values give an empty name; others give the enum key's text, which is the
    // table's name.
    if (table < 0 || table >= TABLES_COUNT)
        return QString();
    const QMetaEnum meta = QMetaEnum::fromType<TABLES_DB>();
    return QString::fromLatin1(meta.valueToKey(table));
}

QJsonObject DbManager::rowObject(const QSqlQuery& query)
{
    QJsonObject row;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QVariant value = query.value(i);
        // NULL columns become empty strings, not JSON null.
        row.insert(record.fieldName(i), value.isNull() ? QJsonValue(QString()) : QJsonValue::fromVariant(value));
    }
    return row;
}

QSqlQuery DbManager::getResult(const QString& sql)
{
    return getResult(sql, QVariantList());
}

QSqlQuery DbManager::getResult(const QString& sql, const QVariantList& bindValues)
{
    // Waits at most 50 ms for the lock. A busy database drops the read and returns an inactive
    // query, so callers must check the result.
    if (!m_lock.tryLock(50)) {
        qCWarning(lcLogDb) << "getResult: database busy, query dropped";
        return QSqlQuery();
    }
    qCDebug(lcLogDb) << "in" << threadId();
    QSqlDatabase db = threadConnection();
    if (!db.isOpen()) {
        m_lock.unlock();
        return QSqlQuery();
    }
    QSqlQuery query(db);
    // Forward-only saves SQLite from caching rows, so the caller can walk the result only once.
    query.setForwardOnly(true);
    bool ok;
    if (bindValues.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        for (const QVariant& value : bindValues)
            query.addBindValue(value);
        ok = ok && query.exec();
    }
    // The lock is released before the caller reads the rows, so iterating does not hold it.
    m_lock.unlock();
    if (!ok) {
        qCWarning(lcLogDb) << "getResult failed:" << query.lastError().text();
        return QSqlQuery();
    }
    return query;
}

QJsonArray DbManager::getResultTable(const QString& sql)
{
    return getResultTable(sql, QVariantList());
}

QJsonArray DbManager::getResultTable(const QString& sql, const QVariantList& bindValues)
{
    qCDebug(lcLogDb) << "from" << sql << QThread::currentThread();
    QJsonArray rows;
    QSqlDatabase db = threadConnection();
    if (!db.isOpen())
        return rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Unlike getResult, this always prepares, even without bind values, and does not take m_lock
    // itself.
    bool ok = query.prepare(sql);
    for (const QVariant& value : bindValues)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok) {
        qCWarning(lcLogDb) << "getResultTable failed:" << query.lastError().text();
        return rows;
    }
    while (query.next())
        rows.append(rowObject(query));
    qCDebug(lcLogDb) << "data records size" << rows.size();
    return rows;
}

void DbManager::createRingTable(TABLES_DB table, const QString& columns, int ringSize)
{
    const QString name = getTableByName(table);
    QSqlDatabase db = threadConnection();
    if (!db.isOpen()) {
        qCDebug(lcLogDb) << QStringLiteral("Couldn't create the table '%1': one might already exist.").arg(name);
        return;
    }
    {
        QSqlQuery query(db);
        // The id and seq columns come first. columns must therefore be a list of column
        // definitions with no leading comma and no trailing comma.
        const QString sql = QStringLiteral("CREATE TABLE %1( ").arg(name) + QLatin1String(kIdSeqColumns) + columns +
                            QStringLiteral(" );");
        if (!query.exec(sql))
            qCDebug(lcLogDb) << QStringLiteral("Couldn't create the table '%1': one might already exist.").arg(name);
    }
    {
        QSqlQuery query(db);
        const QString ring = QString::number(ringSize);
        // After each insert, the newest row's seq becomes id modulo ringSize. The unique REPLACE
        // on seq then removes the older row with that seq, so the table keeps at most ringSize
        // rows.
        const QString sql =
            QStringLiteral("CREATE TRIGGER trIns%1 AFTER INSERT ON %1 BEGIN update %1 set seq = id % ").arg(name) +
            ring + QStringLiteral(" where id=(select max(id) from %1); END;").arg(name);
        if (!query.prepare(sql) || !query.exec())
            qCDebug(lcLogDb)
                << QStringLiteral("Couldn't create the table 'trIns%1': one might already exist.").arg(name);
    }
}

QString DbManager::timestampColumn()
{
    // Defaults to local time with milliseconds. The text ends with ", ", so it must be placed
    // before the last column in createRingTable's list.
    return QStringLiteral("timestamp DATETIME DEFAULT(STRFTIME('%Y-%m-%d %H:%M:%f','NOW','localtime')), ");
}

QString DbManager::storedText(const QString& text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    return storedText(QStringView(text), maxChars);
}

QString DbManager::storedText(QStringView text, int maxChars)
{
    if (text.size() <= maxChars)
        return text.toString();
    // A cut text keeps maxChars characters plus a note of how many were dropped. 1500 characters
    // with maxChars 1000 keep the first 1000 and "… [500 caracteres não gravados]", so the stored
    // text runs past maxChars by the note.
    return text.left(maxChars).toString() +
           QStringLiteral(" … [%1 caracteres não gravados]").arg(text.size() - maxChars);
}

bool DbManager::write(const QString& sql, const QVariantList& values, const QString& failure, bool withQueryText)
{
    DbWriteScope scope(this);
    QSqlDatabase db = threadConnection();
    if (!db.isOpen()) {
        reportWriteFailure(failure + QStringLiteral("no database connection"), QSqlError(), true);
        return false;
    }
    // Grouping and the statement cache apply only on the manager's own thread; writes from other
    // threads are not grouped.
    const bool own = QThread::currentThread() == thread();
    if (own)
        openGroup(db);
    // A nested write (a debug line of a failing insert, stored directly) must not reuse a
    // statement still in use.
    const bool cacheable = own && m_writeDepth <= 1;
    // The key pairs connection name and SQL, so a cached statement is only ever used on its own
    // connection.
    const QString key = db.connectionName() + QLatin1Char('\n') + sql;
    QSharedPointer<QSqlQuery> query = cacheable ? m_statements.value(key) : QSharedPointer<QSqlQuery>();
    if (!query) {
        query = QSharedPointer<QSqlQuery>::create(db);
        if (!query->prepare(sql)) {
            reportWriteFailure(failure + query->lastError().text(), query->lastError(), false);
            return false;
        }
        if (cacheable)
            m_statements.insert(key, query);
    }
    // No row grows past about a megabyte, whatever a caller hands over: texts share the budget in
    // order and the one that overruns it is stored cut.
    int budget = kMaxRowChars;
    // Values bind by position. Each text uses up its stored length, note included. With a budget
    // of 10 and texts of 6 and 8, the first is kept whole and the second keeps 4 characters plus
    // the note. After that, texts get only the note.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        if (value.userType() == QMetaType::QString) {
            const QString text = storedText(value.toString(), qMax(0, budget));
            budget -= text.size();
            query->bindValue(i, text);
        } else {
            query->bindValue(i, value);
        }
    }
    if (!query->exec()) {
        QString line = failure + query->lastError().text();
        if (withQueryText)
            line += QLatin1Char(' ') + query->lastQuery();
        reportWriteFailure(line, query->lastError(), false);
        return false;
    }
    // The relaxed read avoids the lock on every success. The first success after a failure clears
    // the failure memory, so a new failure is logged again and a later loss can be announced
    // again.
    if (m_failing.load(std::memory_order_relaxed)) {
        QMutexLocker locker(&m_lock);
        m_failing = false;
        m_lastFailure.clear();
        m_lossAnnounced = false;
    }
    if (own)
        noteGroupedRow();
    return true;
}

void DbManager::reportWriteFailure(const QString& line, const QSqlError& error, bool noConnection)
{
    // SQLITE_PERM, SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_AUTH: a file or folder the program may not
    // write, not a passing trouble.
    static const QStringList unwritableCodes = {QStringLiteral("3"), QStringLiteral("8"), QStringLiteral("14"),
                                                QStringLiteral("23")};
    // No connection, or one of the listed native codes, means a file that cannot be written;
    // announceUnwritable says so once per file.
    if (noConnection || unwritableCodes.contains(error.nativeErrorCode()))
        announceUnwritable(noConnection ? QStringLiteral("não abre") : error.databaseText());
    // SQLITE_IOERR and SQLITE_FULL (and their extended codes): a disk that fails or is full. It
    // may pass; the technician is told each time it starts.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (code == 10 || code == 13)
        announceLost(error.databaseText());
    {
        QMutexLocker locker(&m_lock);
        // The same failure again and again is said once: a log row that cannot be stored must not
        // feed itself through the log.
        if (m_failing && line == m_lastFailure)
            return;
        m_failing = true;
        m_lastFailure = line;
    }
    qCDebug(lcLogDb).noquote() << line;
}

void DbManager::announceUnwritable(const QString& reason)
{
    // Once per file: every manager of the process on that file stays quiet after the first.
    {
        // The set is shared by every manager in the process, so it has its own mutex; each
        // manager's m_lock guards only that manager.
        static QBasicMutex announcedLock;
        QMutexLocker locker(&announcedLock);
        static QSet<QString> announced;
        if (announced.contains(m_databasePath))
            return;
        announced.insert(m_databasePath);
    }
    const QString notice =
        QStringLiteral("O banco de dados %1 não pode ser gravado (%2); o programa continua sem guardar registros.")
            .arg(m_databasePath, reason);
    // The notice goes to stderr, to WriteNotices and to the shared DbNotices signal, so console,
    // report and window all hear it.
    std::fprintf(stderr, "%s\n", notice.toUtf8().constData());
    std::fflush(stderr);
    WriteNotices::report(notice);
    emit notices()->unwritable(notice);
}

void DbManager::announceLost(const QString& reason)
{
    {
        QMutexLocker locker(&m_lock);
        // Said once until a successful write clears m_lossAnnounced.
        if (m_lossAnnounced)
            return;
        m_lossAnnounced = true;
    }
    WriteNotices::report(
        QStringLiteral("O banco de dados %1 não pôde gravar registros (%2). Libere espaço no disco "
                       "ou confira o disco; os registros seguintes serão gravados quando for possível.")
            .arg(m_databasePath, reason));
}

DbNotices* DbManager::notices()
{
    static DbNotices* const instance = new DbNotices; // lives as long as the process
    return instance;
}

bool DbManager::openGroup(QSqlDatabase& db)
{
    if (m_groupOpen)
        return true;
    // If the transaction cannot begin, m_groupOpen stays false, noteGroupedRow does nothing, and
    // each row commits by itself.
    if (!db.transaction())
        return false;
    m_groupOpen = true;
    m_groupConnection = db.connectionName();
    m_groupRows = 0;
    m_groupTimer.start();
    // The queued call commits the group when control returns to the event loop, so a group never
    // outlasts one turn of the loop.
    QMetaObject::invokeMethod(this, "commitPending", Qt::QueuedConnection);
    return true;
}

void DbManager::noteGroupedRow()
{
    if (!m_groupOpen)
        return;
    ++m_groupRows;
    // The 1000th row commits at once, and so does any row added 20 ms or more after the group
    // opened.
    if (m_groupRows >= kGroupMaxRows || m_groupTimer.elapsed() >= kGroupMaxMs)
        commitPending();
}

void DbManager::commitPending()
{
    if (!m_groupOpen)
        return;
    // Cleared first, so even a failed commit leaves no group open; the next write starts a fresh
    // one.
    m_groupOpen = false;
    QSqlDatabase db = QSqlDatabase::database(m_groupConnection, false);
    // If the connection has been removed, there is nothing left to commit.
    if (!db.isValid())
        return;
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        const int rows = m_groupRows;
        // The rollback ends the failed transaction, so the connection can begin the next group.
        db.rollback();
        qCWarning(lcLogDb) << "commit failed:" << error.text();
        // The rows of the group are lost: the technician hears of it, whatever the cause.
        announceLost(QStringLiteral("%1 registro(s) do log perdidos: %2").arg(rows).arg(error.databaseText()));
    }
}

void DbManager::releaseThreadResources()
{
    // Committing comes first, so grouped rows are stored before their statements and connection
    // go.
    commitPending();
    m_statements.clear();
    const QString name = threadConnectionName();
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

bool DbManager::event(QEvent* e)
{
    // Statements and the open group belong to the old thread's connection.
    if (e->type() == QEvent::ThreadChange) {
        // ThreadChange arrives while the object is still on its old thread, so the pending group
        // is committed on the connection it belongs to before the move.
        commitPending();
        m_statements.clear();
    }
    return QObject::event(e);
}
