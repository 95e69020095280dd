/*
 * Exercises ModulesTable in two ways: as the started singleton, fed through its module signal and
 * read back after flush through a second DbManager on the same file, and through its static
 * createSchema and writeModule on scratch databases. A module row is keyed by serial number.
 * Writing the same serial again leaves one row with a higher id and the new values, and an empty
 * serial writes nothing. Unlike the log tables, writeModule results can be read at once, with no
 * flush or commitPending.
 */
#include "logdb/dbmanager.h"
#include "logdb/modulestable.h"
#include "scratchdb.h"
#include "profile.h"

#include <QJsonObject>
#include <QtTest>

// ModulesTable is a process-wide singleton: this executable sets it up once, on a temporary
// data folder, and reads the rows back through a manager of its own on the same file.
class TestModulesTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameSerialKeepsOneRowWithNewId();
    void emptySerialWritesNothing();
    void schema();
    void secondStartChangesNothing();
    void savedModuleReadAtOnce();

private:
    QJsonArray rows();
    OrvoTest::Profile m_profile;
    // Parented to this test object, so Qt deletes it together with the object.
    DbManager* m_reader = nullptr;
};

void TestModulesTable::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
    ModulesTable::start();
    // Opened after start, so it finds the file the singleton created, which must be inside the
    // temporary profile.
    m_reader = new DbManager(QStringLiteral("zev_db.db"), this);
    QVERIFY(m_reader->databasePath().startsWith(m_profile.path()));
}

void TestModulesTable::cleanupTestCase()
{
    ModulesTable::instance()->shutdown();
}

QJsonArray TestModulesTable::rows()
{
    // flush makes the singleton store every emitted module before the read.
    ModulesTable::instance()->flush();
    return m_reader->getResultTable(QStringLiteral("SELECT * FROM ModuleTable ORDER BY id"));
}

void TestModulesTable::sameSerialKeepsOneRowWithNewId()
{
    // Emitting the signal is how a module reaches the table. The column name "manufactorer" is
    // used as it stands.
    emit ModulesTable::instance()->module("900004019", "ORVO", "12345678", "11.111.111/0001-11", "22.222.222/0001-22",
                                          "AC-SAT", "São Paulo", "assinatura", "/var/log/sat", "/opt/sat/libsat.so");
    QJsonArray first = rows();
    QCOMPARE(first.size(), 1);
    const QJsonObject row = first.at(0).toObject();
    QCOMPARE(row.value("serialnumber").toString(), QStringLiteral("900004019"));
    QCOMPARE(row.value("manufactorer").toString(), QStringLiteral("ORVO"));
    QCOMPARE(row.value("activatecode").toString(), QStringLiteral("12345678"));
    QCOMPARE(row.value("cnpjcompany").toString(), QStringLiteral("11.111.111/0001-11"));
    QCOMPARE(row.value("cnpjswhouse").toString(), QStringLiteral("22.222.222/0001-22"));
    QCOMPARE(row.value("typecert").toString(), QStringLiteral("AC-SAT"));
    QCOMPARE(row.value("uf").toString(), QStringLiteral("São Paulo"));
    QCOMPARE(row.value("signature").toString(), QStringLiteral("assinatura"));
    QCOMPARE(row.value("logdllpath").toString(), QStringLiteral("/var/log/sat"));
    QCOMPARE(row.value("dllpath").toString(), QStringLiteral("/opt/sat/libsat.so"));

    // Same serial, new values, and most fields empty.
    emit ModulesTable::instance()->module("900004019", "ORVO", "87654321", "", "", "", "Ceará", "", "", "");
    const QJsonArray second = rows();
    QCOMPARE(second.size(), 1);
    // The higher id shows the row was written anew rather than updated in place.
    QVERIFY(second.at(0).toObject().value("id").toInt() > row.value("id").toInt());
    QCOMPARE(second.at(0).toObject().value("uf").toString(), QStringLiteral("Ceará"));
}

void TestModulesTable::emptySerialWritesNothing()
{
    const int before = rows().size();
    // A missing serial is refused with this debug line, and the row count stays the same.
    QTest::ignoreMessage(QtDebugMsg, "add log failed: name cannot be empty");
    emit ModulesTable::instance()->module("", "ORVO", "1", "", "", "", "", "", "", "");
    QCOMPARE(rows().size(), before);
}

void TestModulesTable::schema()
{
    OrvoTest::ScratchDb scratch;
    ModulesTable::createSchema(scratch.db());
    OrvoTest::Reader reader(scratch.path());
    OrvoTest::verifyRingTable(reader, "ModuleTable",
                              {"serialnumber VARCHAR(50)", "manufactorer VARCHAR(32)", "activatecode VARCHAR(32)",
                               "cnpjcompany VARCHAR(18)", "cnpjswhouse VARCHAR(18)", "typecert VARCHAR(32)",
                               "uf VARCHAR(32)", "logdllpath TEXT", "dllpath TEXT", "signature TEXT"},
                              1000);
    // The stored CREATE text must carry UNIQUE NOT NULL on serialnumber.
    QVERIFY(reader.value("SELECT sql FROM sqlite_master WHERE type='table' AND name='ModuleTable'")
                .toString()
                .contains("serialnumber VARCHAR(50) UNIQUE NOT NULL"));
}

void TestModulesTable::secondStartChangesNothing()
{
    OrvoTest::ScratchDb scratch;
    ModulesTable::createSchema(scratch.db());
    ModulesTable::writeModule(scratch.db(), "900001", "ORVO", "code", "1", "2", "AC", "SP", "sig", "/log", "/lib.so");
    OrvoTest::Reader reader(scratch.path());
    const QVariantList before = reader.column("SELECT sql FROM sqlite_master ORDER BY name");

    // A second manager on the existing file, as at another program start.
    DbManager second(scratch.dir(), QStringLiteral("zev_db.db"));
    // Both lines must be logged, one for the table and one for its trInsModuleTable trigger, or
    // the test fails.
    QTest::ignoreMessage(QtDebugMsg, "\"Couldn't create the table 'ModuleTable': one might already exist.\"");
    QTest::ignoreMessage(QtDebugMsg, "\"Couldn't create the table 'trInsModuleTable': one might already exist.\"");
    ModulesTable::createSchema(second);

    QCOMPARE(reader.column("SELECT sql FROM sqlite_master ORDER BY name"), before);
    QCOMPARE(reader.column("SELECT serialnumber FROM ModuleTable"), QVariantList{"900001"});
    second.releaseThreadResources();
}

void TestModulesTable::savedModuleReadAtOnce()
{
    // Read back without waiting: the settings page shows what it just saved.
    OrvoTest::ScratchDb scratch;
    // The Reader is opened before the writes and sees each one with no flush or commitPending.
    ModulesTable::createSchema(scratch.db());
    OrvoTest::Reader reader(scratch.path());
    ModulesTable::writeModule(scratch.db(), "900001", "ORVO", "code", "1", "2", "AC", "SP", "sig", "/log", "/lib.so");
    const int firstId = reader.value("SELECT id FROM ModuleTable WHERE serialnumber='900001'").toInt();
    ModulesTable::writeModule(scratch.db(), "900001", "ORVO", "other", "1", "2", "AC", "CE", "sig", "/log", "/lib.so");
    QCOMPARE(reader.value("SELECT count(*) FROM ModuleTable").toInt(), 1);
    // A rewrite of the same serial leaves one row with a higher id and the new uf.
    QVERIFY(reader.value("SELECT id FROM ModuleTable").toInt() > firstId);
    QCOMPARE(reader.value("SELECT uf FROM ModuleTable").toString(), QStringLiteral("CE"));
}

QTEST_GUILESS_MAIN(TestModulesTable)
#include "tst_modulestable.moc"
