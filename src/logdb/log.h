#ifndef LOG_H
#define LOG_H

#include "logdb/dbmanager.h"
#include "logdb/dbowner.h"

#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QWaitCondition>
#include <QtGlobal>

#include <deque>
#include <future>
#include <memory>

// The program's own log: every message of the framework's logging, from any thread, becomes a
// MessageTable row; driver requests and answers become TransactionTable rows. The rows are
// written by a database manager on a low-priority worker thread.
//
// Records wait in a queue of bounded size for that thread, which takes them in batches. Under a
// flood, records the ring tables would delete before anyone could read them are skipped (a row
// counts them), and a producer waits when the queue holds its limit of bytes: memory stays bounded
// and nothing the tables would keep is lost.
class Log : public DbOwner
{
    Q_OBJECT
public:
    static Log* instance();
    // The program's start-up of its log on `fileName`: the capture, the manager and its three
    // tables in order, and the worker thread.
    static Log* start(const QString& fileName = QStringLiteral("zev_db.db"));

    void createDatabase(const QString& fileName);
    // The tables on the log's own file, before its thread starts.
    void createTableMsgLog();
    void createTableTransaction();
    void createTableExtrairLogs();
    void startThread();

    // MessageTable, TransactionTable and ExtrairLogsTable on `db`, in that order.
    static void createSchema(DbManager& db);
    static void createMessageTable(DbManager& db);
    static void createTransactionTable(DbManager& db);
    static void createExtractedTable(DbManager& db);
    static void writeMessage(DbManager& db, const QString& level, const QString& function, const QString& msg,
                             int sent);
    static void writeTransaction(DbManager& db, const QString& level, const QString& function, const QString& code,
                                 const QString& session, const QString& msg, int msg_size);
    // A line of the module's own log; one without a serial number writes nothing.
    static void writeExtracted(DbManager& db, const QString& serialNumber, const QString& dateTime,
                               const QString& process, const QString& type, const QString& details);

    void addMessage(int level, const QString& function, const QString& msg, int sent);
    void addTransaction(int level, const QString& function, const QString& code, const QString& session,
                        const QString& msg, int msg_size);
    // Like addTransaction, for a message as long as a whole module log, seen in place: unless
    // someone listens to `transaction` (which carries the message whole) or a secret has to be
    // masked in it, only the part that is stored is copied.
    void addLongTransaction(int level, const QString& function, const QString& code, const QString& session,
                            QStringView msg, int msg_size);
    // Like addTransaction, but the record is in the file when this returns: the writer takes it
    // ahead of whatever waits in the queue and commits it at once.
    void commitTransaction(int level, const QString& function, const QString& code, const QString& session,
                           const QString& msg, int msg_size);
    void addExtrairLog(const QString& serialNumber, const QString& dateTime, const QString& process,
                       const QString& type, const QString& details);
    void markMessagesSent(int id_first, int id_last);

    QSqlQuery getResult(const QString& sql);
    QSqlQuery getResult(const QString& sql, const QVariantList& bindValues);
    QJsonArray getResultTable(const QString& sql);
    QJsonArray getResultTable(const QString& sql, const QVariantList& bindValues);
    QString getTableByName(DbManager::TABLES_DB table);

    // Returns once every record handed over before the call is committed to the file.
    void flush() override;
    // For an orderly end: stops capturing, writes everything still queued and stops the worker
    // thread. Messages after it go to the standard error stream.
    void shutdown() override;

    QString levelName(int level) const { return m_levels.value(level); }

    // Bounds of the queue: bytes held, and records of each table (the ring sizes, one message row
    // kept free for the count of skipped records).
    static const qint64 kMaxQueueBytes = 64 * 1024 * 1024;
    static const int kMaxQueuedMessages = 9999;
    static const int kMaxQueuedTransactions = 5000;
    static const int kMaxQueuedExtracted = 5000;
    // A single text longer than this is stored cut.
    static const int kMaxTextChars = 200000;

signals:
    void message(QString level, QString function, QString msg, int sent);
    void transaction(QString level, QString function, QString code, QString session, QString msg, int msg_size);
    void extrairLog(QString serialNumber, QString dateTime, QString process, QString type, QString details);
    void updateOrvoLogs(DbManager::TABLES_DB tableType, int id_first, int id_last, int sent);
    // The database cannot be written: the program goes on without storing records.
    void databaseUnwritable(QString notice);

private:
    Log();
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    struct Record
    {
        DbManager::TABLES_DB table;
        QString texts[5];
        int number;
        qint64 bytes() const;
    };

    // A record someone waits for: written and committed before anything else.
    struct Urgent
    {
        Record record;
        std::shared_ptr<std::promise<void>> written;
    };

    // Under m_queueLock: queues a record, skipping the oldest of its table beyond the table's bound.
    void enqueue(Record&& record);
    // Under m_queueLock: a producer other than the writer waits while the queue is full.
    void waitForRoom();
    // Under m_queueLock: makes sure the writer will look at the queues.
    void postDrain();
    // On the worker thread: writes everything queued.
    void drain();
    // On the worker thread: writes and commits the records someone waits for.
    void writeUrgent();
    bool isWriterThread() const;

    // Serialises the emissions of `message` (and `extrairLog`); `transaction` has a lock of its
    // own, so a request's record never waits for the program's messages.
    QMutex m_lock;
    QMutex m_transactionLock;
    // Guards the queues and the state below; held only for moments.
    QMutex m_queueLock;
    QWaitCondition m_room;
    std::deque<Record> m_queues[DbManager::TABLES_COUNT];
    std::deque<Urgent> m_urgent;
    qint64 m_skipped[DbManager::TABLES_COUNT] = {};
    qint64 m_queuedBytes = 0;
    bool m_accepting = false;
    bool m_drainPosted = false;
    bool m_running = false;
    QMap<int, QString> m_levels;
    QtMessageHandler m_previousHandler = nullptr;
    bool m_stopped = false;
};

#endif // LOG_H
