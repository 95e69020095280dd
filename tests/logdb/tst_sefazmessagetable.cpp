/*
 * Tests the SefazMessageTable singleton against a database in an isolated profile. initTestCase
 * creates the database and starts the thread once for all tests, and cleanupTestCase shuts them
 * down. One test queues messages through the singleton and reads them back through a separate
 * DbManager; the other builds the table's schema in a scratch database and checks its columns.
 */
#include "logdb/dbmanager.h"
#include "logdb/sefazmessagetable.h"
#include "scratchdb.h"
#include "profile.h"

#include <QJsonObject>
#include <QtTest>

// A process-wide singleton: set up once, on a temporary data folder.
class TestSefazMessageTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void signalsReachTheTable();
    void schema();

private:
    OrvoTest::Profile m_profile;
};

void TestSefazMessageTable::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
    // The database is created before the thread is started, and both happen once, since every test
    // here goes through the same instance.
    SefazMessageTable::instance()->createDatabase(QStringLiteral("zev_db.db"));
    SefazMessageTable::instance()->startThread();
}

void TestSefazMessageTable::cleanupTestCase()
{
    SefazMessageTable::instance()->shutdown();
}

void TestSefazMessageTable::signalsReachTheTable()
{
    SefazMessageTable::instance()->addSefazMessage("0001", "Serviço em operação");
    SefazMessageTable::instance()->addSefazMessage("0002", "Rejeição");
    SefazMessageTable::instance()->markSent(2, 2, 1);
    // The read comes after flush, so the two queued rows and the mark are expected in the table.
    // After markSent(2, 2, 1), only the second row reads sent 1.
    SefazMessageTable::instance()->flush();

    DbManager reader(QStringLiteral("zev_db.db"));
    const QJsonArray rows = reader.getResultTable("SELECT code, msg, sent FROM SefazMessageTable ORDER BY id");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toObject().value("msg").toString(), QStringLiteral("Serviço em operação"));
    QCOMPARE(rows.at(0).toObject().value("sent").toInt(), 0);
    QCOMPARE(rows.at(1).toObject().value("code").toString(), QStringLiteral("0002"));
    QCOMPARE(rows.at(1).toObject().value("sent").toInt(), 1);
}

void TestSefazMessageTable::schema()
{
    OrvoTest::ScratchDb scratch;
    SefazMessageTable::createSchema(scratch.db());
    OrvoTest::Reader reader(scratch.path());
    OrvoTest::verifyRingTable(reader, "SefazMessageTable",
                              {"timestamp DATETIME", "code CHAR(4)", "msg TEXT", "sent INTEGER"}, 1000);
}

QTEST_GUILESS_MAIN(TestSefazMessageTable)
#include "tst_sefazmessagetable.moc"
