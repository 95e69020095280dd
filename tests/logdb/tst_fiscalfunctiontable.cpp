/*
 * Tests FiscalFunctionTable in two ways. The process-wide instance creates its database in an
 * isolated profile, runs its own thread and is read after flush. The static schema and write
 * functions run on a scratch connection and are read back through a separate Reader. Only
 * signalsReachTheTable uses the instance. The other two tests work on their own scratch files
 * after commitPending.
 */
#include "logdb/fiscalfunctiontable.h"
#include "scratchdb.h"
#include "profile.h"

#include <QJsonObject>
#include <QtTest>

// A process-wide singleton: set up once, on a temporary data folder.
class TestFiscalFunctionTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void signalsReachTheTable();
    void schema();
    void cfeMarkMatchesLiterally();

private:
    OrvoTest::Profile m_profile;
};

void TestFiscalFunctionTable::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
    // The database is created before startThread, so the thread has a file to write to.
    FiscalFunctionTable::instance()->createDatabase(QStringLiteral("zev_db.db"));
    FiscalFunctionTable::instance()->startThread();
}

void TestFiscalFunctionTable::cleanupTestCase()
{
    FiscalFunctionTable::instance()->shutdown();
}

void TestFiscalFunctionTable::signalsReachTheTable()
{
    FiscalFunctionTable* table = FiscalFunctionTable::instance();
    table->addFiscalFunction("900004019", "EnviarDadosVenda", "111111", "orvo", "venda CFe35190000 emitida", 25);
    table->addFiscalFunction("900004019", "ExtrairLogs", "111111", "orvo", "log", 3);
    table->addFiscalFunction("900004019", "ConsultarSAT", "222222", "orvo", "consulta ção", 12);
    // Only the row whose msg contains "CFe35190000" gets sent = 1.
    table->stopSendingCFe("CFe35190000");
    table->markSentTrans(3, 3, 1);
    // flush makes the queued calls reach the table before getResultTable reads it.
    table->flush();

    const QJsonArray rows = table->getResultTable("SELECT * FROM FiscalFunctionTable ORDER BY id");
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).toObject().value("sent").toInt(), 1);
    QCOMPARE(rows.at(1).toObject().value("sent").toInt(), 0); // ExtrairLogs is never marked
    QCOMPARE(rows.at(2).toObject().value("sent").toInt(), 0);
    QCOMPARE(rows.at(2).toObject().value("senttrans").toInt(), 1);
    QCOMPARE(rows.at(2).toObject().value("msg").toString(), QStringLiteral("consulta ção"));
    QCOMPARE(rows.at(0).toObject().value("serialnumber").toString(), QStringLiteral("900004019"));
    QCOMPARE(rows.at(0).toObject().value("source").toString(), QStringLiteral("orvo"));

    // After markSent(2, 3, 1), the second and third rows read sent = 1.
    table->markSent(2, 3, 1);
    table->flush();
    const QJsonArray marked = table->getResultTable("SELECT sent FROM FiscalFunctionTable ORDER BY id");
    QCOMPARE(marked.at(1).toObject().value("sent").toInt(), 1);
    QCOMPARE(marked.at(2).toObject().value("sent").toInt(), 1);
}

void TestFiscalFunctionTable::schema()
{
    OrvoTest::ScratchDb scratch;
    FiscalFunctionTable::createSchema(scratch.db());
    OrvoTest::Reader reader(scratch.path());
    OrvoTest::verifyRingTable(reader, "FiscalFunctionTable",
                              {"timestamp DATETIME", "serialnumber CHAR(9)", "code VARCHAR(30)", "session CHAR(6)",
                               "source VARCHAR(6)", "msg TEXT", "msg_size INTEGER", "sent INTEGER",
                               "senttrans INTEGER"},
                              5000);
}

void TestFiscalFunctionTable::cfeMarkMatchesLiterally()
{
    OrvoTest::ScratchDb scratch;
    DbManager& db = scratch.db();
    FiscalFunctionTable::createSchema(db);
    FiscalFunctionTable::writeFunction(db, "900001", "EnviarDadosVenda", "111111", "orvo", "venda CFe3519 ok", 16);
    FiscalFunctionTable::writeFunction(db, "900001", "ExtrairLogs", "111111", "orvo", "log", 3);
    FiscalFunctionTable::writeFunction(db, "900001", "ConsultarSAT", "222222", "orvo", "outra", 5);
    // The three rows are committed before the marks, so Reader sees them all.
    db.commitPending();
    OrvoTest::Reader reader(scratch.path());

    // The quote, "%" and "_" texts set no row as sent. "CFe_519" would match "CFe3519" if "_" were
    // a wildcard, so the match is literal.
    FiscalFunctionTable::writeCFeSent(db, "x' OR '1'='1");
    FiscalFunctionTable::writeCFeSent(db, "%");
    FiscalFunctionTable::writeCFeSent(db, "CFe_519");
    db.commitPending();
    QCOMPARE(reader.column("SELECT sent FROM FiscalFunctionTable ORDER BY id"), (QVariantList{0, 0, 0}));

    // Only the first row's msg contains "CFe3519", so it alone becomes sent = 1.
    FiscalFunctionTable::writeCFeSent(db, "CFe3519");
    db.commitPending();
    QCOMPARE(reader.column("SELECT sent FROM FiscalFunctionTable ORDER BY id"), (QVariantList{1, 0, 0}));
}

QTEST_GUILESS_MAIN(TestFiscalFunctionTable)
#include "tst_fiscalfunctiontable.moc"
