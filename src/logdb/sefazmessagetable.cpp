/*
 * Stores tax-authority messages in a ring table through a single database owner on a
 * normal-priority worker thread. addSefazMessage and markSent only emit signals. createDatabase
 * connects those signals to writeMessage and writeSent, with the manager as context object, so the
 * rows are written in the manager's thread. Anything emitted before createDatabase succeeds is not
 * stored.
 */
#include "logdb/sefazmessagetable.h"

#include <QFileInfo>

SefazMessageTable::SefazMessageTable()
    : SingleDbOwner(QFileInfo(QStringLiteral(__FILE__)).fileName(), QThread::NormalPriority)
{
}

void SefazMessageTable::createDatabase(const QString& fileName)
{
    if (!createManager(fileName))
        return;
    DbManager* db = manager();
    createSchema(*db);
    connect(this, &SefazMessageTable::sefazMessage, db,
            [db](const QString& code, const QString& msg) { writeMessage(*db, code, msg); });
    connect(this, &SefazMessageTable::updateSefazMsg, db,
            [db](DbManager::TABLES_DB table, int id_first, int id_last, int sent) {
                writeSent(*db, table, id_first, id_last, sent);
            });
}

void SefazMessageTable::startThread()
{
    startWorker();
}

void SefazMessageTable::addSefazMessage(const QString& code, const QString& msg)
{
    emit sefazMessage(code, msg);
}

void SefazMessageTable::markSent(int id_first, int id_last, int sent)
{
    // The table argument is always SefazMessageTable when the signal comes from here.
    emit updateSefazMsg(DbManager::SefazMessageTable, id_first, id_last, sent);
}

void SefazMessageTable::createSchema(DbManager& db)
{
    db.createRingTable(DbManager::SefazMessageTable,
                       DbManager::timestampColumn() + QStringLiteral("code CHAR(4), msg TEXT, sent INTEGER"), 1000);
}

void SefazMessageTable::writeMessage(DbManager& db, const QString& code, const QString& msg)
{
    // Each new row starts with sent at 0; markSent later changes it for a range of ids through
    // writeSent.
    db.write(QStringLiteral("INSERT INTO %1 (code, msg, sent) VALUES (:code, :msg, :sent)")
                 .arg(db.getTableByName(DbManager::SefazMessageTable)),
             {code, msg, 0}, QStringLiteral("add message sefaz failed: "));
}
