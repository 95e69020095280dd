/*
 * Keeps one ring table of fiscal functions. The public methods only emit signals, and
 * createDatabase connects each signal to a lambda whose context is the manager, so once
 * startThread has moved the manager, the static writers run on the worker thread. getResultTable
 * calls the manager directly on the caller's thread.
 */
#include "logdb/fiscalfunctiontable.h"

#include <QFileInfo>

FiscalFunctionTable::FiscalFunctionTable()
    : SingleDbOwner(QFileInfo(QStringLiteral(__FILE__)).fileName(), QThread::HighestPriority)
{
}

void FiscalFunctionTable::createDatabase(const QString& fileName)
{
    // An existing manager ends the call here, so the signals are never connected twice and one
    // emit never writes twice.
    if (!createManager(fileName))
        return;
    DbManager* db = manager();
    createSchema(*db);
    // With db as context, an emit from a thread other than db's is queued to db's thread. Before
    // startThread, db still lives on the thread that made it.
    connect(this, &FiscalFunctionTable::fiscalFunction, db,
            [db](const QString& serialNumber, const QString& code, const QString& session, const QString& source,
                 const QString& msg,
                 int msg_size) { writeFunction(*db, serialNumber, code, session, source, msg, msg_size); });
    connect(this, &FiscalFunctionTable::updateTransOrvo, db,
            [db](DbManager::TABLES_DB table, int id_first, int id_last, int sent) {
                writeSent(*db, table, id_first, id_last, sent);
            });
    connect(this, &FiscalFunctionTable::updateTransOrvoAll, db,
            [db](int id_first, int id_last, int senttrans) { writeSentTrans(*db, id_first, id_last, senttrans); });
    connect(this, &FiscalFunctionTable::stopSendingCFeSignal, db, [db](const QString& cfe) { writeCFeSent(*db, cfe); });
}

void FiscalFunctionTable::startThread()
{
    startWorker();
}

void FiscalFunctionTable::addFiscalFunction(const QString& serialNumber, const QString& code, const QString& session,
                                            const QString& source, const QString& msg, int msg_size)
{
    emit fiscalFunction(serialNumber, code, session, source, msg, msg_size);
}

void FiscalFunctionTable::markSent(int id_first, int id_last, int sent)
{
    // Goes through the shared writeSent, with this owner's table as the target.
    emit updateTransOrvo(DbManager::FiscalFunctionTable, id_first, id_last, sent);
}

void FiscalFunctionTable::markSentTrans(int id_first, int id_last, int senttrans)
{
    emit updateTransOrvoAll(id_first, id_last, senttrans);
}

void FiscalFunctionTable::stopSendingCFe(const QString& cfe)
{
    emit stopSendingCFeSignal(cfe);
}

QJsonArray FiscalFunctionTable::getResultTable(const QString& sql)
{
    // Before createDatabase there is no manager, and the answer is empty.
    if (!manager())
        return QJsonArray();
    return manager()->getResultTable(sql);
}

void FiscalFunctionTable::createSchema(DbManager& db)
{
    db.createRingTable(DbManager::FiscalFunctionTable,
                       DbManager::timestampColumn() +
                           QStringLiteral("serialnumber CHAR(9), code VARCHAR(30), session CHAR(6), source VARCHAR(6), "
                                          "msg TEXT, msg_size INTEGER, sent INTEGER, senttrans INTEGER"),
                       5000);
}

void FiscalFunctionTable::writeFunction(DbManager& db, const QString& serialNumber, const QString& code,
                                        const QString& session, const QString& source, const QString& msg, int msg_size)
{
    // New rows start with sent and senttrans at 0. Values bind in placeholder order.
    db.write(QStringLiteral("INSERT INTO %1 (serialnumber, code, session, source, msg, msg_size, sent, senttrans) "
                            "VALUES (:srn, :cod, :ses, :src, :msg, :msg_s, :sent, :senttrans)")
                 .arg(db.getTableByName(DbManager::FiscalFunctionTable)),
             {serialNumber, code, session, source, msg, msg_size, 0, 0}, QStringLiteral("add log failed: "));
}

void FiscalFunctionTable::writeSentTrans(DbManager& db, int id_first, int id_last, int senttrans)
{
    db.write(QStringLiteral("UPDATE %1 SET senttrans =:senttrans WHERE id BETWEEN :id_first AND :id_last")
                 .arg(db.getTableByName(DbManager::FiscalFunctionTable)),
             {senttrans, id_first, id_last}, QStringLiteral("update FISCAL_FUNCTION_TABLE failed: "), true);
}

void FiscalFunctionTable::writeCFeSent(DbManager& db, const QString& cfe)
{
    // The CF-e text is matched literally, wherever it appears in the message.
    QString literal = cfe;
    // The backslash is doubled first, so the backslashes added for % and _ are not doubled again:
    // "35_1%" becomes "35\_1\%" and the pattern "%35\_1\%%".
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    literal.replace(QLatin1Char('%'), QLatin1String("\\%"));
    literal.replace(QLatin1Char('_'), QLatin1String("\\_"));
    // In SQLite the subquery yields the first matching row's session, and NULL when nothing
    // matches; NULL equals no session, so nothing is updated. Rows whose code is ExtrairLogs keep
    // their flag.
    db.write(QStringLiteral("update %1 set sent =:sent where not code =:code and session=(select session from %1 "
                            "where msg like :pattern ESCAPE '\\')")
                 .arg(db.getTableByName(DbManager::FiscalFunctionTable)),
             {1, QStringLiteral("ExtrairLogs"), QLatin1Char('%') + literal + QLatin1Char('%')},
             QStringLiteral("update FISCAL_FUNCTION_TABLE failed: "), true);
}
