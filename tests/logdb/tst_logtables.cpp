/*
 * Checks the log's tables and its static write helpers on a fresh scratch database for each test,
 * without the running singleton. init makes a ScratchDb and runs Log::createSchema on it, and
 * cleanup drops it. Writes go through Log::write* on the DbManager, and commitPending must run
 * before a Reader opened on the file path can see them. Reading through that separate Reader shows
 * the rows reached the file itself.
 */
#include "logdb/dbmanager.h"
#include "logdb/log.h"
#include "scratchdb.h"

#include <QJsonObject>
#include <QtTest>

#include <memory>

using OrvoTest::Reader;
using OrvoTest::ScratchDb;

// The log's three tables and their writes, on a file of each test's own: the singleton, its queue
// and its capture of messages are another test's.
class TestLogTables : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void schema_data();
    void schema();
    void secondStartChangesNothing();
    void extractedWithoutSerialWritesNothing();
    void textsStoredAsGiven();
    void updateMarksRange();

private:
    // Replaced in init and reset in cleanup, so no test sees another's rows.
    std::unique_ptr<ScratchDb> m_scratch;
};

void TestLogTables::init()
{
    m_scratch = std::make_unique<ScratchDb>();
    QVERIFY(m_scratch->isValid());
    Log::createSchema(m_scratch->db());
}

void TestLogTables::cleanup()
{
    m_scratch.reset();
}

void TestLogTables::schema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("ring");
    // Each row gives a table, its column definitions as they should appear in the schema, and the
    // ring size passed to verifyRingTable.
    QTest::newRow("ExtrairLogsTable") << "ExtrairLogsTable"
                                      << QStringList{"serialnumber VARCHAR(50)", "datetime VARCHAR(14)",
                                                     "process VARCHAR(20)", "type VARCHAR(10)", "details TEXT"}
                                      << 5000;
    QTest::newRow("MessageTable") << "MessageTable"
                                  << QStringList{"timestamp DATETIME", "lv_log CHAR(4)", "function VARCHAR(50)",
                                                 "msg TEXT", "sent INTEGER"}
                                  << 10000;
    QTest::newRow("TransactionTable") << "TransactionTable" << QStringList{"timestamp DATETIME", "src VARCHAR(50)",
                                                                           "lv_log CHAR(4)",     "function VARCHAR(50)",
                                                                           "code VARCHAR(30)",   "session CHAR(6)",
                                                                           "msg TEXT",           "msg_size INTEGER"}
                                      << 5000;
}

void TestLogTables::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(int, ring);
    Reader reader(m_scratch->path());
    OrvoTest::verifyRingTable(reader, table, columns, ring);
}

void TestLogTables::secondStartChangesNothing()
{
    DbManager& db = m_scratch->db();
    Log::writeMessage(db, "INFO", "f", "kept", 0);
    // Without commitPending, the Reader's own connection would not see the row.
    db.commitPending();
    Reader reader(m_scratch->path());
    const QVariantList before = reader.column("SELECT sql FROM sqlite_master ORDER BY name");

    // A second manager on the same folder and file stands in for another program start on an
    // existing database.
    DbManager second(m_scratch->dir(), QStringLiteral("zev_db.db"));
    // ignoreMessage also makes the test fail if these two lines, for the table and its
    // trInsMessageTable trigger, are not logged.
    QTest::ignoreMessage(QtDebugMsg, "\"Couldn't create the table 'MessageTable': one might already exist.\"");
    QTest::ignoreMessage(QtDebugMsg, "\"Couldn't create the table 'trInsMessageTable': one might already exist.\"");
    Log::createMessageTable(second);

    // Neither the stored CREATE statements nor the existing row change.
    QCOMPARE(reader.column("SELECT sql FROM sqlite_master ORDER BY name"), before);
    QCOMPARE(reader.column("SELECT msg FROM MessageTable"), QVariantList{"kept"});
}

void TestLogTables::extractedWithoutSerialWritesNothing()
{
    // An empty serial is refused with this debug line, and no row is added.
    QTest::ignoreMessage(QtDebugMsg, "add log failed: name cannot be empty");
    Log::writeExtracted(m_scratch->db(), "", "20240101120000", "SAT", "INFO", "x");
    m_scratch->db().commitPending();
    Reader reader(m_scratch->path());
    QCOMPARE(reader.value("SELECT count(*) FROM ExtrairLogsTable").toInt(), 0);
}

void TestLogTables::textsStoredAsGiven()
{
    DbManager& db = m_scratch->db();
    // Accents, CJK characters and both kinds of quote must come back unchanged.
    const QString text = QStringLiteral("Configuração concluída: ação, São Paulo, ß, 日本, \"aspas\" e 'apóstrofo'");
    Log::writeMessage(db, "INFO", QStringLiteral("void Função::ação()"), text, 0);
    Log::writeTransaction(db, "INFO", "f", "ConsultarSAT", "123456", text, text.size());
    db.commitPending();
    const QJsonArray msg = db.getResultTable("SELECT function, msg FROM MessageTable");
    QCOMPARE(msg.at(0).toObject().value("msg").toString(), text);
    QCOMPARE(msg.at(0).toObject().value("function").toString(), QStringLiteral("void Função::ação()"));
    const QJsonArray trans = db.getResultTable("SELECT msg, msg_size FROM TransactionTable");
    QCOMPARE(trans.at(0).toObject().value("msg").toString(), text);
    // msg_size is the size passed in, here text.size().
    QCOMPARE(trans.at(0).toObject().value("msg_size").toInt(), text.size());
}

void TestLogTables::updateMarksRange()
{
    DbManager& db = m_scratch->db();
    for (int i = 0; i < 5; ++i)
        Log::writeMessage(db, "INFO", "f", QString::number(i), 0);
    // The range is inclusive: ids 1 to 5 exist, and marking 2 through 4 gives sent values 0, 1, 1,
    // 1, 0.
    Log::writeSent(db, DbManager::MessageTable, 2, 4, 1);
    Log::writeSent(db, DbManager::TABLES_COUNT, 1, 5, 1); // names no table: nothing happens
    db.commitPending();
    Reader reader(m_scratch->path());
    QCOMPARE(reader.column("SELECT sent FROM MessageTable ORDER BY id"), (QVariantList{0, 1, 1, 1, 0}));
}

QTEST_GUILESS_MAIN(TestLogTables)
#include "tst_logtables.moc"
