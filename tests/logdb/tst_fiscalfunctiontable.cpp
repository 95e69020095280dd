#include "logdb/fiscalfunctiontable.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// A process-wide singleton: set up once, on a temporary data folder.
class TestFiscalFunctionTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void signalsReachTheTable();

private:
    QTemporaryDir m_dir;
};

void TestFiscalFunctionTable::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path()));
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
    table->stopSendingCFe("CFe35190000");
    table->markSentTrans(3, 3, 1);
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

    table->markSent(2, 3, 1);
    table->flush();
    const QJsonArray marked = table->getResultTable("SELECT sent FROM FiscalFunctionTable ORDER BY id");
    QCOMPARE(marked.at(1).toObject().value("sent").toInt(), 1);
    QCOMPARE(marked.at(2).toObject().value("sent").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestFiscalFunctionTable)
#include "tst_fiscalfunctiontable.moc"
