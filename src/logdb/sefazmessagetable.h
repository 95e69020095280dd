#ifndef SEFAZMESSAGETABLE_H
#define SEFAZMESSAGETABLE_H

#include "dbmanager.h"

#include <QObject>
#include <QString>

class EventLoopThread;

// Messages of the tax authority kept for forwarding elsewhere (SefazMessageTable), written on a
// worker thread of normal priority. Not set up by the program's start-up.
class SefazMessageTable : public QObject
{
    Q_OBJECT
public:
    static SefazMessageTable* instance();

    void createDatabase(const QString& fileName);
    void startThread();
    void flush();
    void shutdown();

    void addSefazMessage(const QString& code, const QString& msg);
    void markSent(int id_first, int id_last, int sent);

signals:
    void sefazMessage(QString code, QString msg);
    void updateSefazMsg(DbManager::TABLES_DB tableType, int id_first, int id_last, int sent);

private:
    SefazMessageTable();

    EventLoopThread* m_thread = nullptr;
    DbManager* m_manager = nullptr;
};

#endif // SEFAZMESSAGETABLE_H
