#ifndef LOG_H
#define LOG_H

#include "dbmanager.h"

#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QVector>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

class EventLoopThread;

// The program's own log: every message of the framework's logging, from any thread, becomes a
// MessageTable row; driver requests and answers become TransactionTable rows. The rows are
// written by a database manager on a low-priority worker thread.
class Log : public QObject
{
    Q_OBJECT
public:
    static Log* instance();

    void createDatabase(const QString& fileName);
    void createTableMsgLog();
    void createTableTransaction();
    void createTableExtrairLogs();
    void startThread();

    void addMessage(int level, const QString& function, const QString& msg, int sent);
    void addTransaction(int level, const QString& function, const QString& code, const QString& session,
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
    void flush();
    // For an orderly end: stops capturing, writes everything still queued and stops the worker
    // thread. Messages after it go to the standard error stream.
    void shutdown();

    QString levelName(int level) const { return m_levels.value(level); }

signals:
    void message(QString level, QString function, QString msg, int sent);
    void transaction(QString level, QString function, QString code, QString session, QString msg, int msg_size);
    void extrairLog(QString serialNumber, QString dateTime, QString process, QString type, QString details);
    void updateOrvoLogs(DbManager::TABLES_DB tableType, int id_first, int id_last, int sent);

private:
    Log();
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    struct HeldMessage
    {
        QString level;
        QString function;
        QString msg;
        int sent;
    };

    QMutex m_lock;
    // Messages that arrive while the tables are still being created are held until the worker
    // thread runs, then stored in order; written at once they would meet tables not yet there.
    bool m_holding = false;
    QVector<HeldMessage> m_held;
    EventLoopThread* m_thread = nullptr;
    DbManager* m_manager = nullptr;
    QMap<int, QString> m_levels;
    QtMessageHandler m_previousHandler = nullptr;
    bool m_stopped = false;
};

#endif // LOG_H
