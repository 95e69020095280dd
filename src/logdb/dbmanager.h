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

// Owns one SQLite file: the schema of the ring tables, the queued inserts and updates, and the
// reads. Every thread gets its own connection; the manager's own thread groups the inserts that
// pile up in its queue into one transaction.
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

    QString databasePath() const { return m_databasePath; }

    bool isOpen();
    void setSource(const QString& source);

    QString connectionDb(QSqlDatabase& db);

    QSqlQuery getResult(const QString& sql);
    QSqlQuery getResult(const QString& sql, const QVariantList& bindValues);
    QJsonArray getResultTable(const QString& sql, const QVariantList& bindValues);

    // Turns the current row of an active query into a row object (NULL columns as empty text).
    static QJsonObject rowObject(const QSqlQuery& query);

    void createTableExtrairLogs();
    void createTableFiscalFunction();
    void createTableTransaction();
    void createTableMsgLog();
    void createTableSefazMsg();
    void createTableModule();

public slots:
    QString getTableByName(DbManager::TABLES_DB table);
    QJsonArray getResultTable(const QString& sql);

    void appendMsgLog(const QString& level, const QString& function, const QString& msg, const int& sent);
    void appendTransLog(const QString& level, const QString& function, const QString& code, const QString& session,
                        const QString& msg, const int& msg_size);
    void appendFiscalFunction(const QString& serialNumber, const QString& code, const QString& session,
                              const QString& source, const QString& msg, const int& msg_size);
    void appendSefazMsg(const QString& code, const QString& msg);
    void appendModule(const QString& serialNumber, const QString& manufactorer, const QString& activateCode,
                      const QString& cnpj, const QString& cnpjSWHouse, const QString& typeCert, const QString& uf,
                      const QString& signature, const QString& logdllpath, const QString& dllpath);
    void appendExtrairLog(const QString& serialNumber, const QString& dateTime, const QString& process,
                          const QString& type, const QString& details);
    void updateTableById(DbManager::TABLES_DB tableType, const int& id_first, const int& id_last, const int& sent);
    void updateFiscalFunctionById(const int& id_first, const int& id_last, const int& senttrans);
    void enableSentFiscalFunctionByCFe(const QString& cfe);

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
    void createTable(TABLES_DB table, const QString& columns, int ringSize);
    // Every insert and update: prepares (or reuses) `sql` on the calling thread's connection, binds
    // `values` in placeholder order and runs it, grouped when it runs on the manager's own thread.
    // A failure is said with `failure` before the driver's text (and the statement, when asked).
    bool write(const QString& sql, const QVariantList& values, const QString& failure, bool withQueryText = false);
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
    QString m_source;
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
