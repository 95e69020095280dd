#include "logdb/dbmanager.h"
#include "logdb/writenotices.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {
// Reads with a connection of its own, as another program (or thread) would see the file.
class Reader
{
public:
    explicit Reader(const QString& path)
        : m_name(QStringLiteral("reader_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Reader() { QSqlDatabase::removeDatabase(m_name); }
    QVariantList column(const QString& sql) const
    {
        QVariantList values;
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.exec(sql))
            qWarning() << query.lastError().text();
        while (query.next())
            values << query.value(0);
        return values;
    }
    QVariant value(const QString& sql) const { return column(sql).value(0); }

private:
    QString m_name;
};
} // namespace

class TestDbManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void schema_data();
    void schema();
    void secondStartChangesNothing();
    void ringKeepsNewestRows();
    void moduleSerialReplacesRow();
    void moduleEmptySerialWritesNothing();
    void readsEmptyAndNullColumns();
    void boundReadTakesValuesLiterally();
    void newThreadGetsOwnConnection();
    void textsStoredAsGiven();
    void cfeMarkMatchesLiterally();
    void updateMarksRange();
    void damagedFileMovedAside_data();
    void damagedFileMovedAside();
    void tableNames();
    void fullDiskFailsInsertsAndGoesOn();
    void unusableFolderFailsQuietly();
    void centralFolderBlockedFallsBackToAppData();
    void unwritableDatabaseSaidOnceAndWorkGoesOn();
    void rowsStayUnderAMegabyte();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DbManager> m_db;
};

void TestDbManager::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    DbManager::registerMetaTypes();
}

void TestDbManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_db = std::make_unique<DbManager>(m_dir->path(), QStringLiteral("zev_db.db"));
    m_db->createTableMsgLog();
    m_db->createTableTransaction();
    m_db->createTableExtrairLogs();
    m_db->createTableModule();
    m_db->createTableFiscalFunction();
    m_db->createTableSefazMsg();
}

void TestDbManager::cleanup()
{
    if (m_db)
        m_db->releaseThreadResources();
    m_db.reset();
    m_dir.reset();
}

void TestDbManager::schema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("ring");
    const QStringList head = {QStringLiteral("id INTEGER"), QStringLiteral("seq INTEGER")};
    const QStringList stamped = head + QStringList{QStringLiteral("timestamp DATETIME")};
    QTest::newRow("FiscalFunctionTable") << "FiscalFunctionTable"
                                         << stamped +
                                                QStringList{
                                                    "serialnumber CHAR(9)", "code VARCHAR(30)", "session CHAR(6)",
                                                    "source VARCHAR(6)",    "msg TEXT",         "msg_size INTEGER",
                                                    "sent INTEGER",         "senttrans INTEGER"}
                                         << 5000;
    QTest::newRow("ModuleTable") << "ModuleTable"
                                 << head + QStringList{"serialnumber VARCHAR(50)",
                                                       "manufactorer VARCHAR(32)",
                                                       "activatecode VARCHAR(32)",
                                                       "cnpjcompany VARCHAR(18)",
                                                       "cnpjswhouse VARCHAR(18)",
                                                       "typecert VARCHAR(32)",
                                                       "uf VARCHAR(32)",
                                                       "logdllpath TEXT",
                                                       "dllpath TEXT",
                                                       "signature TEXT"}
                                 << 1000;
    QTest::newRow("ExtrairLogsTable") << "ExtrairLogsTable"
                                      << head + QStringList{"serialnumber VARCHAR(50)", "datetime VARCHAR(14)",
                                                            "process VARCHAR(20)", "type VARCHAR(10)", "details TEXT"}
                                      << 5000;
    QTest::newRow("SefazMessageTable") << "SefazMessageTable"
                                       << stamped + QStringList{"code CHAR(4)", "msg TEXT", "sent INTEGER"} << 1000;
    QTest::newRow("MessageTable") << "MessageTable"
                                  << stamped + QStringList{"lv_log CHAR(4)", "function VARCHAR(50)", "msg TEXT",
                                                           "sent INTEGER"}
                                  << 10000;
    QTest::newRow("TransactionTable") << "TransactionTable"
                                      << stamped + QStringList{"src VARCHAR(50)",      "lv_log CHAR(4)",
                                                               "function VARCHAR(50)", "code VARCHAR(30)",
                                                               "session CHAR(6)",      "msg TEXT",
                                                               "msg_size INTEGER"}
                                      << 5000;
}

void TestDbManager::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(int, ring);
    Reader reader(m_db->databasePath());
    QSqlQuery info(QSqlDatabase::database(QSqlDatabase::connectionNames().filter("reader_").value(0)));
    QVERIFY(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
    QStringList actual;
    while (info.next())
        actual << info.value(1).toString() + QLatin1Char(' ') + info.value(2).toString();
    QCOMPARE(actual, columns);

    const QString createSql =
        reader.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='%1'").arg(table))
            .toString();
    QVERIFY(createSql.contains("id INTEGER NOT NULL PRIMARY KEY ON CONFLICT REPLACE AUTOINCREMENT"));
    QVERIFY(createSql.contains("seq INTEGER CONSTRAINT ix1Seq UNIQUE ON CONFLICT REPLACE"));
    if (columns.contains("timestamp DATETIME"))
        QVERIFY(createSql.contains("timestamp DATETIME DEFAULT(STRFTIME('%Y-%m-%d %H:%M:%f','NOW','localtime'))"));
    if (table == "ModuleTable")
        QVERIFY(createSql.contains("serialnumber VARCHAR(50) UNIQUE NOT NULL"));

    const QString trigger =
        reader.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='trigger' AND name='trIns%1'").arg(table))
            .toString();
    QCOMPARE(trigger, QStringLiteral("CREATE TRIGGER trIns%1 AFTER INSERT ON %1 BEGIN update %1 set seq = id % %2 "
                                     "where id=(select max(id) from %1); END")
                          .arg(table)
                          .arg(ring));
}

void TestDbManager::secondStartChangesNothing()
{
    m_db->appendMsgLog("INFO", "f", "kept", 0);
    m_db->commitPending();
    Reader reader(m_db->databasePath());
    const QVariantList before = reader.column("SELECT sql FROM sqlite_master ORDER BY name");

    DbManager second(m_dir->path(), QStringLiteral("zev_db.db"));
    QTest::ignoreMessage(QtDebugMsg, "\"Couldn't create the table 'MessageTable': one might already exist.\"");
    QTest::ignoreMessage(QtDebugMsg, "\"Couldn't create the table 'trInsMessageTable': one might already exist.\"");
    second.createTableMsgLog();
    QTest::ignoreMessage(QtDebugMsg, "\"Couldn't create the table 'ModuleTable': one might already exist.\"");
    QTest::ignoreMessage(QtDebugMsg, "\"Couldn't create the table 'trInsModuleTable': one might already exist.\"");
    second.createTableModule();

    QCOMPARE(reader.column("SELECT sql FROM sqlite_master ORDER BY name"), before);
    QCOMPARE(reader.column("SELECT msg FROM MessageTable"), QVariantList{"kept"});
}

void TestDbManager::ringKeepsNewestRows()
{
    // The 1000-ring is the smallest that shows the wrap.
    Reader reader(m_db->databasePath());
    for (int i = 1; i <= 1000; ++i)
        m_db->appendSefazMsg(QStringLiteral("C%1").arg(i), QStringLiteral("m"));
    m_db->commitPending();
    QCOMPARE(reader.value("SELECT seq FROM SefazMessageTable WHERE id = 1000").toInt(), 0);
    QCOMPARE(reader.value("SELECT count(*) FROM SefazMessageTable").toInt(), 1000);
    QCOMPARE(reader.value("SELECT seq FROM SefazMessageTable WHERE id = 1").toInt(), 1);

    m_db->appendSefazMsg("C1001", "m");
    m_db->commitPending();
    QCOMPARE(reader.value("SELECT count(*) FROM SefazMessageTable WHERE id = 1").toInt(), 0);
    QCOMPARE(reader.value("SELECT seq FROM SefazMessageTable WHERE id = 1001").toInt(), 1);
    QCOMPARE(reader.value("SELECT count(*) FROM SefazMessageTable").toInt(), 1000);

    for (int i = 0; i < 1500; ++i)
        m_db->appendSefazMsg("more", "m");
    m_db->commitPending();
    QCOMPARE(reader.value("SELECT count(*) FROM SefazMessageTable").toInt(), 1000);
    QCOMPARE(reader.value("SELECT min(id) FROM SefazMessageTable").toInt(), 1502);
    QCOMPARE(reader.value("SELECT max(id) FROM SefazMessageTable").toInt(), 2501);
}

void TestDbManager::moduleSerialReplacesRow()
{
    Reader reader(m_db->databasePath());
    m_db->appendModule("900001", "ORVO", "code", "1", "2", "AC", "SP", "sig", "/log", "/lib.so");
    const int firstId = reader.value("SELECT id FROM ModuleTable WHERE serialnumber='900001'").toInt();
    m_db->appendModule("900001", "ORVO", "other", "1", "2", "AC", "CE", "sig", "/log", "/lib.so");
    QCOMPARE(reader.value("SELECT count(*) FROM ModuleTable").toInt(), 1);
    QVERIFY(reader.value("SELECT id FROM ModuleTable").toInt() > firstId);
    QCOMPARE(reader.value("SELECT uf FROM ModuleTable").toString(), QStringLiteral("CE"));
}

void TestDbManager::moduleEmptySerialWritesNothing()
{
    QTest::ignoreMessage(QtDebugMsg, "add log failed: name cannot be empty");
    m_db->appendModule("", "ORVO", "code", "1", "2", "AC", "SP", "sig", "/log", "/lib.so");
    QTest::ignoreMessage(QtDebugMsg, "add log failed: name cannot be empty");
    m_db->appendExtrairLog("", "20240101120000", "SAT", "INFO", "x");
    m_db->commitPending();
    Reader reader(m_db->databasePath());
    QCOMPARE(reader.value("SELECT count(*) FROM ModuleTable").toInt(), 0);
    QCOMPARE(reader.value("SELECT count(*) FROM ExtrairLogsTable").toInt(), 0);
}

void TestDbManager::readsEmptyAndNullColumns()
{
    QCOMPARE(m_db->getResultTable("SELECT * FROM MessageTable"), QJsonArray());
    QCOMPARE(m_db->getResultTable("SELECT * FROM NoSuchTable"), QJsonArray());
    QVERIFY(!m_db->getResult("SELECT * FROM NoSuchTable").isActive());

    m_db->appendMsgLog("WARN", QString(), "texto", 0);
    m_db->commitPending();
    const QJsonArray rows = m_db->getResultTable("SELECT id, lv_log, function, msg, sent FROM MessageTable");
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    QCOMPARE(row.value("function"), QJsonValue(QString()));
    QCOMPARE(row.value("lv_log").toString(), QStringLiteral("WARN"));
    QCOMPARE(row.value("id").toInt(), 1);
    QCOMPARE(row.value("sent").toInt(), 0);

    QSqlQuery query = m_db->getResult("SELECT msg FROM MessageTable");
    QVERIFY(query.isActive());
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("texto"));
}

void TestDbManager::boundReadTakesValuesLiterally()
{
    m_db->appendModule("900001", "A", "", "", "", "", "", "", "", "");
    m_db->appendModule("900002", "B", "", "", "", "", "", "", "", "");
    QCOMPARE(m_db->getResultTable("SELECT * FROM ModuleTable WHERE serialnumber=?", {"900002"}).size(), 1);
    QCOMPARE(m_db->getResultTable("SELECT * FROM ModuleTable WHERE serialnumber=?", {"x' OR '1'='1"}).size(), 0);
    QSqlQuery query = m_db->getResult("SELECT manufactorer FROM ModuleTable WHERE serialnumber=?", {"900001"});
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("A"));
}

void TestDbManager::newThreadGetsOwnConnection()
{
    m_db->appendMsgLog("INFO", "f", "from main", 0);
    m_db->commitPending();
    QString threadName;
    QStringList namesInThread;
    int rows = -1;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        threadName =
            QStringLiteral("local_db_") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
        rows = m_db->getResultTable("SELECT * FROM MessageTable").size();
        namesInThread = QSqlDatabase::connectionNames();
    }));
    thread->start();
    QVERIFY(thread->wait(5000));
    QCOMPARE(rows, 1);
    QVERIFY(namesInThread.contains(threadName));
    const QString mainName =
        QStringLiteral("local_db_") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    QVERIFY(namesInThread.contains(mainName));
    QVERIFY(threadName != mainName);
    // The finished thread's connection goes with it.
    QVERIFY(!QSqlDatabase::connectionNames().contains(threadName));
}

void TestDbManager::textsStoredAsGiven()
{
    const QString text = QStringLiteral("Configuração concluída: ação, São Paulo, ß, 日本, \"aspas\" e 'apóstrofo'");
    m_db->appendMsgLog("INFO", QStringLiteral("void Função::ação()"), text, 0);
    m_db->appendTransLog("INFO", "f", "ConsultarSAT", "123456", text, text.size());
    m_db->commitPending();
    const QJsonArray msg = m_db->getResultTable("SELECT function, msg FROM MessageTable");
    QCOMPARE(msg.at(0).toObject().value("msg").toString(), text);
    QCOMPARE(msg.at(0).toObject().value("function").toString(), QStringLiteral("void Função::ação()"));
    const QJsonArray trans = m_db->getResultTable("SELECT msg, msg_size FROM TransactionTable");
    QCOMPARE(trans.at(0).toObject().value("msg").toString(), text);
    QCOMPARE(trans.at(0).toObject().value("msg_size").toInt(), text.size());
}

void TestDbManager::cfeMarkMatchesLiterally()
{
    m_db->appendFiscalFunction("900001", "EnviarDadosVenda", "111111", "orvo", "venda CFe3519 ok", 16);
    m_db->appendFiscalFunction("900001", "ExtrairLogs", "111111", "orvo", "log", 3);
    m_db->appendFiscalFunction("900001", "ConsultarSAT", "222222", "orvo", "outra", 5);
    m_db->commitPending();
    Reader reader(m_db->databasePath());

    m_db->enableSentFiscalFunctionByCFe("x' OR '1'='1");
    m_db->enableSentFiscalFunctionByCFe("%");
    m_db->enableSentFiscalFunctionByCFe("CFe_519");
    m_db->commitPending();
    QCOMPARE(reader.column("SELECT sent FROM FiscalFunctionTable ORDER BY id"), (QVariantList{0, 0, 0}));

    m_db->enableSentFiscalFunctionByCFe("CFe3519");
    m_db->commitPending();
    QCOMPARE(reader.column("SELECT sent FROM FiscalFunctionTable ORDER BY id"), (QVariantList{1, 0, 0}));
}

void TestDbManager::updateMarksRange()
{
    for (int i = 0; i < 5; ++i)
        m_db->appendMsgLog("INFO", "f", QString::number(i), 0);
    m_db->updateTableById(DbManager::MessageTable, 2, 4, 1);
    m_db->appendFiscalFunction("900001", "A", "1", "s", "m", 1);
    m_db->updateFiscalFunctionById(1, 1, 1);
    m_db->updateTableById(DbManager::TABLES_COUNT, 1, 5, 1); // names no table: nothing happens
    m_db->commitPending();
    Reader reader(m_db->databasePath());
    QCOMPARE(reader.column("SELECT sent FROM MessageTable ORDER BY id"), (QVariantList{0, 1, 1, 1, 0}));
    QCOMPARE(reader.value("SELECT senttrans FROM FiscalFunctionTable").toInt(), 1);
}

void TestDbManager::damagedFileMovedAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("garbage") << QByteArray("this is not a database at all, just some text\n").repeated(200) << true;
    QTest::newRow("empty file is a sound database") << QByteArray() << false;
    QByteArray header("SQLite format 3");
    header.append('\0');
    header.append(QByteArray(4080, '\xff'));
    QTest::newRow("broken header") << header << true;
}

void TestDbManager::damagedFileMovedAside()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    const QString path = dir.filePath("zev_db.db");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    DbManager db(dir.path(), QStringLiteral("zev_db.db"));
    const QStringList aside = QDir(dir.path()).entryList({"zev_db.db.damaged-*"});
    QCOMPARE(aside.size(), damaged ? 1 : 0);
    if (damaged) {
        QFile moved(dir.filePath(aside.first()));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), content);
    }

    db.createTableMsgLog();
    db.appendMsgLog("INFO", "f", "novo", 0);
    db.commitPending();
    QCOMPARE(db.getResultTable("SELECT msg FROM MessageTable").size(), 1);
    db.releaseThreadResources();
}

void TestDbManager::tableNames()
{
    QCOMPARE(m_db->getTableByName(DbManager::ExtrairLogsTable), QStringLiteral("ExtrairLogsTable"));
    QCOMPARE(m_db->getTableByName(DbManager::ModuleTable), QStringLiteral("ModuleTable"));
    QCOMPARE(m_db->getTableByName(DbManager::TABLES_COUNT), QString());
    QCOMPARE(m_db->getTableByName(static_cast<DbManager::TABLES_DB>(42)), QString());
    for (const char* name : {"LogDbManager::TABLES_DB", "DbManager::TABLES_DB"}) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        QVERIFY2(QMetaType::fromName(name).isValid(), name);
#else
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
#endif
    }
}

void TestDbManager::fullDiskFailsInsertsAndGoesOn()
{
    m_db->appendMsgLog("INFO", "f", "before", 0);
    m_db->commitPending();
    // A page limit on the manager's own connection makes SQLite report a full disk.
    const QString name =
        QStringLiteral("local_db_") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    QSqlQuery pragma(QSqlDatabase::database(name));
    QVERIFY(pragma.exec("PRAGMA page_count"));
    QVERIFY(pragma.next());
    const int pages = pragma.value(0).toInt();
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));

    WriteNotices::instance()->dismiss();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^add log failed: .*full"));
    for (int i = 0; i < 300; ++i)
        m_db->appendMsgLog("INFO", "f", QString(2000, QLatin1Char('x')), 0);
    m_db->commitPending();
    // The technician is told, in the window, that records are being lost.
    const QString notice = WriteNotices::instance()->text();
    QVERIFY2(notice.contains(QStringLiteral("não pôde gravar registros")) && notice.contains(m_db->databasePath()),
             qPrintable(notice));
    WriteNotices::instance()->dismiss();

    QVERIFY(pragma.exec("PRAGMA max_page_count = 1000000"));
    m_db->appendMsgLog("INFO", "f", "after", 0);
    m_db->commitPending();
    Reader reader(m_db->databasePath());
    QCOMPARE(reader.column("SELECT msg FROM MessageTable WHERE msg IN ('before', 'after') ORDER BY id"),
             (QVariantList{"before", "after"}));
    QCOMPARE(reader.value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
}

void TestDbManager::unusableFolderFailsQuietly()
{
    // A regular file where the folder should be: nothing can be opened, nothing crashes.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DbManager db(dir.filePath("blocker/database"), QStringLiteral("zev_db.db"));
    db.createTableMsgLog();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^add log failed: "));
    db.appendMsgLog("INFO", "f", "lost", 0);
    db.commitPending();
    QCOMPARE(db.getResultTable("SELECT * FROM MessageTable"), QJsonArray());
    QVERIFY(!db.getResult("SELECT * FROM MessageTable").isActive());
    db.releaseThreadResources();
}

void TestDbManager::centralFolderBlockedFallsBackToAppData()
{
    // A file named like the folder: "Central Orvo" cannot be made, so its parent must not be used.
    QTemporaryDir data;
    QFile blocker(data.filePath(QStringLiteral("Central Orvo")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStandardPaths::setTestModeEnabled(false);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString chosen = DbManager::defaultDirectory();
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qputenv("XDG_DATA_HOME", saved);
    QStandardPaths::setTestModeEnabled(true);

    QCOMPARE(chosen, appData + QStringLiteral("/database"));
    QVERIFY(QFileInfo(chosen).isDir());
    QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("database"))));
}

void TestDbManager::unwritableDatabaseSaidOnceAndWorkGoesOn()
{
    m_db->appendMsgLog("INFO", "f", "before", 0);
    m_db->commitPending();
    // Tests run with every permission; SQLite's own switch makes the file refuse writes.
    const QString name =
        QStringLiteral("local_db_") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    QSqlQuery pragma(QSqlDatabase::database(name));
    QVERIFY(pragma.exec("PRAGMA query_only = ON"));

    QSignalSpy notices(DbManager::notices(), &DbNotices::unwritable);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não pode ser gravado"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^add log failed: .*readonly"));
    for (int i = 0; i < 50; ++i) {
        m_db->appendMsgLog("INFO", "f", "lost", 0);
        m_db->appendTransLog("INFO", "f", "ConsultarSAT", "000001", "lost", 4);
    }
    m_db->commitPending();
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.at(0).at(0).toString().contains(m_db->databasePath()));

    QVERIFY(pragma.exec("PRAGMA query_only = OFF"));
    m_db->appendMsgLog("INFO", "f", "after", 0);
    m_db->commitPending();
    Reader reader(m_db->databasePath());
    QCOMPARE(reader.column("SELECT msg FROM MessageTable ORDER BY id"), (QVariantList{"before", "after"}));
    QCOMPARE(notices.count(), 1);
}

void TestDbManager::rowsStayUnderAMegabyte()
{
    const QString huge(2000000, QChar(0x00E7)); // two bytes each in UTF-8
    m_db->appendModule("900000001", huge, huge, "", "", "", "", huge, huge, huge);
    m_db->appendMsgLog("INFO", "f", huge, 0);
    m_db->commitPending();
    Reader reader(m_db->databasePath());
    QVERIFY(reader
                .value("SELECT length(CAST(manufactorer AS BLOB)) + length(CAST(activatecode AS BLOB)) + "
                       "length(CAST(signature AS BLOB)) + length(CAST(logdllpath AS BLOB)) + "
                       "length(CAST(dllpath AS BLOB)) FROM ModuleTable")
                .toInt() < 1024 * 1024);
    const QString stored = reader.value("SELECT msg FROM MessageTable").toString();
    QVERIFY(QByteArray(stored.toUtf8()).size() < 1024 * 1024);
    QVERIFY2(
        stored.endsWith(QStringLiteral("[%1 caracteres não gravados]").arg(2000000 - (DbManager::kMaxRowChars - 5))),
        qPrintable(stored.right(50)));
}

QTEST_GUILESS_MAIN(TestDbManager)
#include "tst_dbmanager.moc"
