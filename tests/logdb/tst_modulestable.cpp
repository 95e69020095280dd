#include "logdb/dbmanager.h"
#include "logdb/modulestable.h"

#include <QJsonObject>
#include <QTemporaryDir>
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

private:
    QJsonArray rows();
    QTemporaryDir m_dir;
    DbManager* m_reader = nullptr;
};

void TestModulesTable::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path()));
    ModulesTable::start();
    m_reader = new DbManager(QStringLiteral("zev_db.db"), this);
    QVERIFY(m_reader->databasePath().startsWith(m_dir.path()));
}

void TestModulesTable::cleanupTestCase()
{
    ModulesTable::instance()->shutdown();
}

QJsonArray TestModulesTable::rows()
{
    ModulesTable::instance()->flush();
    return m_reader->getResultTable(QStringLiteral("SELECT * FROM ModuleTable ORDER BY id"));
}

void TestModulesTable::sameSerialKeepsOneRowWithNewId()
{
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

    emit ModulesTable::instance()->module("900004019", "ORVO", "87654321", "", "", "", "Ceará", "", "", "");
    const QJsonArray second = rows();
    QCOMPARE(second.size(), 1);
    QVERIFY(second.at(0).toObject().value("id").toInt() > row.value("id").toInt());
    QCOMPARE(second.at(0).toObject().value("uf").toString(), QStringLiteral("Ceará"));
}

void TestModulesTable::emptySerialWritesNothing()
{
    const int before = rows().size();
    QTest::ignoreMessage(QtDebugMsg, "add log failed: name cannot be empty");
    emit ModulesTable::instance()->module("", "ORVO", "1", "", "", "", "", "", "", "");
    QCOMPARE(rows().size(), before);
}

QTEST_GUILESS_MAIN(TestModulesTable)
#include "tst_modulestable.moc"
