#ifndef DBMANAGER_H
#define DBMANAGER_H

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QStringView>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <atomic>

class QSqlError;
class QThread;

// Notices of every database manager of the process, for whoever must tell the technician.
class DbNotices : public QObject
{
    Q_OBJECT
signals:
    // The database file cannot be written; said once per process.
    void unwritable(const QString& notice);
};

// Owns one SQLite file: its connections, the grouping of writes and the recovery of a damaged
// file. Every thread gets its own connection; the manager's own thread groups the writes that
// pile up in its queue into one transaction. What the tables hold, and how they are written and
// read, belongs to each table's owner.
class DbManager : public QObject
{
    Q_OBJECT
public:
    enum TABLES_DB
    {
        ExtrairLogsTable,
        FiscalFunctionTable,
        TransactionTable,
        MessageTable,
        SefazMessageTable,
        ModuleTable,
        TABLES_COUNT
    };
    Q_ENUM(TABLES_DB)

    explicit DbManager(const QString& fileName, QObject* parent = nullptr);
    // For callers that choose the folder themselves (tools, tests, benchmarks).
    DbManager(const QString& directory, const QString& fileName, QObject* parent = nullptr);
    ~DbManager() override;

    // "Central Orvo/database" under the generic data location, or under the application data
    // location when that cannot be written. Created when missing.
    static QString defaultDirectory();
    // Waits until every call queued to the manager before now has run and is committed.
    static void flushQueued(DbManager* manager);
    // Flushes, releases the worker thread's connection and stops the thread.
    static void stopWorker(DbManager* manager, QThread* worker);
    // Registers TABLES_DB for queued connections under both of its names.
    static void registerMetaTypes();
    static DbNotices* notices();

    // No stored row grows past about a megabyte: the texts of one row share this many characters.
    static const int kMaxRowChars = 300000;
    // `text` as it is stored when it may hold at most `maxChars` characters: cut, with the number
    // of characters left out.
    static QString storedText(const QString& text, int maxChars);
    // The same for a text seen in place: only what is kept of it is copied.
    static QString storedText(QStringView text, int maxChars);

    QString databasePath() const { return m_databasePath; }

    bool isOpen();

    QString connectionDb(QSqlDatabase& db);

    QSqlQuery getResult(const QString& sql);
    QSqlQuery getResult(const QString& sql, const QVariantList& bindValues);
    QJsonArray getResultTable(const QString& sql, const QVariantList& bindValues);

    // Turns the current row of an active query into a row object (NULL columns as empty text).
    static QJsonObject rowObject(const QSqlQuery& query);

    // Every table of the file is a ring: `id` grows, `seq` is the id modulo `ringSize`, and a new
    // row replaces the one of the same `seq`. `columns` follow id and seq (a table of records
    // starts them with timestampColumn()). A table that exists already is left as it is.
    void createRingTable(TABLES_DB table, const QString& columns, int ringSize);
    // The column that stamps a row with the local time it was written.
    static QString timestampColumn();

    // Every insert and update: prepares (or reuses) `sql` on the calling thread's connection, binds
    // `values` in placeholder order and runs it, grouped when it runs on the manager's own thread.
    // A failure is said with `failure` before the driver's text (and the statement, when asked).
    bool write(const QString& sql, const QVariantList& values, const QString& failure, bool withQueryText = false);

public slots:
    QString getTableByName(DbManager::TABLES_DB table);
    QJsonArray getResultTable(const QString& sql);

    // Commits the group of inserts still open on the manager's thread.
    void commitPending();
    // Commits, drops the cached statements and closes the calling thread's connection; called on
    // the manager's thread just before that thread stops.
    void releaseThreadResources();

protected:
    bool event(QEvent* e) override;

private:
    void init(const QString& directory, const QString& fileName);
    void moveAsideIfDamaged();
    void reportWriteFailure(const QString& line, const QSqlError& error, bool noConnection);
    void announceUnwritable(const QString& reason);
    // Records were lost (a full or failing disk, a failed commit): said once until writes work again.
    void announceLost(const QString& reason);
    bool openGroup(QSqlDatabase& db);
    void noteGroupedRow();
    QSqlDatabase threadConnection();
    // The connection this manager uses on the calling thread.
    QString threadConnectionName() const;
    friend class DbWriteScope;

    QString m_databasePath;
    QString m_databaseDir;
    QString m_connectionName;
    QRecursiveMutex m_lock;
    std::atomic<bool> m_failing{false};
    QString m_lastFailure;
    bool m_lossAnnounced = false; // under m_lock

    // Statement cache and group state; only touched on the manager's own thread.
    QHash<QString, QSharedPointer<QSqlQuery>> m_statements;
    QString m_groupConnection;
    bool m_groupOpen = false;
    int m_writeDepth = 0;
    int m_groupRows = 0;
    QElapsedTimer m_groupTimer;
};

Q_DECLARE_METATYPE(DbManager::TABLES_DB)

#endif // DBMANAGER_H
