#ifndef SEFAZMESSAGETABLE_H
#define SEFAZMESSAGETABLE_H

#include "logdb/dbmanager.h"
#include "logdb/dbowner.h"

#include <QString>

// Messages of the tax authority kept for forwarding elsewhere (SefazMessageTable), written on a
// worker thread of normal priority. Not set up by the program's start-up.
class SefazMessageTable : public SingleDbOwner<SefazMessageTable>
{
    Q_OBJECT
public:
    void createDatabase(const QString& fileName);
    void startThread();

    void addSefazMessage(const QString& code, const QString& msg);
    void markSent(int id_first, int id_last, int sent);

    // SefazMessageTable on `db`: a ring of the last 1000 messages.
    static void createSchema(DbManager& db);
    static void writeMessage(DbManager& db, const QString& code, const QString& msg);

signals:
    void sefazMessage(QString code, QString msg);
    void updateSefazMsg(DbManager::TABLES_DB tableType, int id_first, int id_last, int sent);

private:
    friend class SingleDbOwner<SefazMessageTable>;
    SefazMessageTable();
};

#endif // SEFAZMESSAGETABLE_H
