#ifndef FISCALFUNCTIONTABLE_H
#define FISCALFUNCTIONTABLE_H

#include "logdb/dbmanager.h"
#include "logdb/dbowner.h"

#include <QJsonArray>
#include <QString>

// Record of fiscal functions kept for forwarding elsewhere (FiscalFunctionTable), written on a
// worker thread of highest priority. Not set up by the program's start-up.
class FiscalFunctionTable : public SingleDbOwner<FiscalFunctionTable>
{
    Q_OBJECT
public:
    void createDatabase(const QString& fileName);
    void startThread();

    void addFiscalFunction(const QString& serialNumber, const QString& code, const QString& session,
                           const QString& source, const QString& msg, int msg_size);
    void markSent(int id_first, int id_last, int sent);
    void markSentTrans(int id_first, int id_last, int senttrans);
    void stopSendingCFe(const QString& cfe);

    QJsonArray getResultTable(const QString& sql);

    // FiscalFunctionTable on `db`: a ring of the last 5000 functions.
    static void createSchema(DbManager& db);
    static void writeFunction(DbManager& db, const QString& serialNumber, const QString& code, const QString& session,
                              const QString& source, const QString& msg, int msg_size);
    static void writeSentTrans(DbManager& db, int id_first, int id_last, int senttrans);
    // Marks as sent every function of the session whose message holds `cfe` (taken literally),
    // but the session's log extraction.
    static void writeCFeSent(DbManager& db, const QString& cfe);

signals:
    void fiscalFunction(QString serialNumber, QString code, QString session, QString source, QString msg, int msg_size);
    void updateTransOrvo(DbManager::TABLES_DB tableType, int id_first, int id_last, int sent);
    void updateTransOrvoAll(int id_first, int id_last, int senttrans);
    void stopSendingCFeSignal(QString cfe);

private:
    friend class SingleDbOwner<FiscalFunctionTable>;
    FiscalFunctionTable();
};

#endif // FISCALFUNCTIONTABLE_H
