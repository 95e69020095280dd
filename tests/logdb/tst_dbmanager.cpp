#include "logdb/dbmanager.h"
#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "logdb/sefazmessagetable.h"
#include "logdb/writenotices.h"
#include "profile.h"
#include "scratchdb.h"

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
#include <QtTest>

#include <memory>

using OrvoTest::Reader;

class TestDbManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ringKeepsNewestRows();
    void readsEmptyAndNullColumns();
    void boundReadTakesValuesLiterally();
    void newThreadGetsOwnConnection();
    void damagedFileMovedAside_data();
    void damagedFileMovedAside();
    void tableNames();
    void fullDiskFailsInsertsAndGoesOn();
    void unusableFolderFailsQuietly();
    void centralFolderBlockedFallsBackToAppData();
    void unwritableDatabaseSaidOnceAndWorkGoesOn();
    void rowsStayUnderAMegabyte();

private:
    // Lives for the whole run; initTestCase requires it to be valid and calls isolate before any
    // database is made.
    OrvoTest::Profile m_profile;
    // Replaced in init and dropped in cleanup, so no rows carry over from one test to the next.
    std::unique_ptr<OrvoTest::ScratchDb> m_scratch;
    // Borrows the database owned by m_scratch and is only meaningful between init and cleanup.
    DbManager* m_db = nullptr;
};

void TestDbManager::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
    // Registration is needed once for the whole run; tableNames later checks that both qualified
    // type names resolve.
    DbManager::registerMetaTypes();
}

void TestDbManager::init()
{
    m_scratch = std::make_unique<OrvoTest::ScratchDb>();
    QVERIFY(m_scratch->isValid());
    m_db = &m_scratch->db();
    Log::createSchema(*m_db);
    ModulesTable::createSchema(*m_db);
    SefazMessageTable::createSchema(*m_db);
}

void TestDbManager::cleanup()
{
    // The borrowed pointer is cleared before its owner is destroyed, so it never points at a freed
    // manager.
    m_db = nullptr;
    m_scratch.reset();
}

void TestDbManager::ringKeepsNewestRows()
{
    // The 1000-ring is the smallest that shows the wrap.
    Reader reader(m_db->databasePath());
    // Exactly fills the ring: seq follows id modulo 1000, so id 1 has seq 1 and id 1000 has seq 0.
    for (int i = 1; i <= 1000; ++i)
        SefazMessageTable::writeMessage(*m_db, QStringLiteral("C%1").arg(i), QStringLiteral("m"));
    m_db->commitPending();
    QCOMPARE(reader.value("SELECT seq FROM SefazMessageTable WHERE id = 1000").toInt(), 0);
    QCOMPARE(reader.value("SELECT count(*) FROM SefazMessageTable").toInt(), 1000);
    QCOMPARE(reader.value("SELECT seq FROM SefazMessageTable WHERE id = 1").toInt(), 1);

    // The 1001st row takes the slot with seq 1001 mod 1000 = 1, replacing id 1 and keeping the
    // count at 1000.
    SefazMessageTable::writeMessage(*m_db, "C1001", "m");
    m_db->commitPending();
    QCOMPARE(reader.value("SELECT count(*) FROM SefazMessageTable WHERE id = 1").toInt(), 0);
    QCOMPARE(reader.value("SELECT seq FROM SefazMessageTable WHERE id = 1001").toInt(), 1);
    QCOMPARE(reader.value("SELECT count(*) FROM SefazMessageTable").toInt(), 1000);

    // These 1500 rows take ids 1002 to 2501, so only the newest 1000, ids 1502 to 2501, remain.
    for (int i = 0; i < 1500; ++i)
        SefazMessageTable::writeMessage(*m_db, "more", "m");
    m_db->commitPending();
    QCOMPARE(reader.value("SELECT count(*) FROM SefazMessageTable").toInt(), 1000);
    QCOMPARE(reader.value("SELECT min(id) FROM SefazMessageTable").toInt(), 1502);
    QCOMPARE(reader.value("SELECT max(id) FROM SefazMessageTable").toInt(), 2501);
}

void TestDbManager::readsEmptyAndNullColumns()
{
    // An empty table and a missing table both read as an empty array rather than an error.
    QCOMPARE(m_db->getResultTable("SELECT * FROM MessageTable"), QJsonArray());
    QCOMPARE(m_db->getResultTable("SELECT * FROM NoSuchTable"), QJsonArray());
    QVERIFY(!m_db->getResult("SELECT * FROM NoSuchTable").isActive());

    Log::writeMessage(*m_db, "WARN", QString(), "texto", 0);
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
    ModulesTable::writeModule(*m_db, "900001", "A", "", "", "", "", "", "", "", "");
    ModulesTable::writeModule(*m_db, "900002", "B", "", "", "", "", "", "", "", "");
    QCOMPARE(m_db->getResultTable("SELECT * FROM ModuleTable WHERE serialnumber=?", {"900002"}).size(), 1);
    // The value is bound as a parameter, so this quote-laden text matches no serial number instead
    // of every row.
    QCOMPARE(m_db->getResultTable("SELECT * FROM ModuleTable WHERE serialnumber=?", {"x' OR '1'='1"}).size(), 0);
    QSqlQuery query = m_db->getResult("SELECT manufactorer FROM ModuleTable WHERE serialnumber=?", {"900001"});
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("A"));
}

void TestDbManager::newThreadGetsOwnConnection()
{
    Log::writeMessage(*m_db, "INFO", "f", "from main", 0);
    m_db->commitPending();
    QString threadName;
    QStringList namesInThread;
    int rows = -1;
    // Runs on another thread, which must get its own connection named local_db_ followed by the
    // thread's address in hex.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        threadName =
            QStringLiteral("local_db_") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
        rows = m_db->getResultTable("SELECT * FROM MessageTable").size();
        // Names are captured inside the thread while its connection still exists.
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

void TestDbManager::damagedFileMovedAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("damaged");
    // Two hundred lines of text, which SQLite cannot open as a database.
    QTest::newRow("garbage") << QByteArray("this is not a database at all, just some text\n").repeated(200) << true;
    // A zero-length file opens as a new database and must stay where it is.
    QTest::newRow("empty file is a sound database") << QByteArray() << false;
    // The real magic header followed by 4080 filler bytes gives a file that looks like SQLite but
    // cannot be opened.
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
    // A damaged file is renamed with a ".damaged-" suffix, so exactly one such file must exist.
    const QStringList aside = QDir(dir.path()).entryList({"zev_db.db.damaged-*"});
    QCOMPARE(aside.size(), damaged ? 1 : 0);
    if (damaged) {
        QFile moved(dir.filePath(aside.first()));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        // The file moved aside keeps every byte that was written.
        QCOMPARE(moved.readAll(), content);
    }

    // After a move, a new database in the same place must accept writes.
    Log::createMessageTable(db);
    Log::writeMessage(db, "INFO", "f", "novo", 0);
    db.commitPending();
    QCOMPARE(db.getResultTable("SELECT msg FROM MessageTable").size(), 1);
    db.releaseThreadResources();
}

void TestDbManager::tableNames()
{
    QCOMPARE(m_db->getTableByName(DbManager::ExtrairLogsTable), QStringLiteral("ExtrairLogsTable"));
    QCOMPARE(m_db->getTableByName(DbManager::ModuleTable), QStringLiteral("ModuleTable"));
    // TABLES_COUNT and any out-of-range value give an empty name rather than failing.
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
    Log::writeMessage(*m_db, "INFO", "f", "before", 0);
    m_db->commitPending();
    // A page limit on the manager's own connection makes SQLite report a full disk.
    const QString name =
        QStringLiteral("local_db_") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    QSqlQuery pragma(QSqlDatabase::database(name));
    QVERIFY(pragma.exec("PRAGMA page_count"));
    QVERIFY(pragma.next());
    const int pages = pragma.value(0).toInt();
    // Capping the page count at its current value makes any write that needs a new page fail as a
    // full disk; 300 rows of 2000 characters are sure to need one.
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));

    WriteNotices::instance()->dismiss();
    // Failed inserts log a debug line; it is ignored here so the expected failure does not clutter
    // the output.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^add log failed: .*full"));
    for (int i = 0; i < 300; ++i)
        Log::writeMessage(*m_db, "INFO", "f", QString(2000, QLatin1Char('x')), 0);
    m_db->commitPending();
    // The technician is told, in the window, that records are being lost.
    const QString notice = WriteNotices::instance()->text();
    // The notice must state the problem and name the database path.
    QVERIFY2(notice.contains(QStringLiteral("não pôde gravar registros")) && notice.contains(m_db->databasePath()),
             qPrintable(notice));
    WriteNotices::instance()->dismiss();

    // Lifting the cap must let writes succeed again, and the integrity check shows the failed
    // batch left no damage.
    QVERIFY(pragma.exec("PRAGMA max_page_count = 1000000"));
    Log::writeMessage(*m_db, "INFO", "f", "after", 0);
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
    // A regular file named "blocker" means the path "blocker/database" can never be created as a
    // folder.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DbManager db(dir.filePath("blocker/database"), QStringLiteral("zev_db.db"));
    Log::createMessageTable(db);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^add log failed: "));
    Log::writeMessage(db, "INFO", "f", "lost", 0);
    db.commitPending();
    // With no database open, reads give an empty array and an inactive query instead of crashing.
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
    // XDG_DATA_HOME is restored before any check, because a failing QCOMPARE returns early and
    // would leave it changed for later tests.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString chosen = DbManager::defaultDirectory();
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qputenv("XDG_DATA_HOME", saved);

    // The fallback is the database folder under AppDataLocation, and it must already have been
    // created.
    QCOMPARE(chosen, appData + QStringLiteral("/database"));
    QVERIFY(QFileInfo(chosen).isDir());
    // Nothing may be created directly in the blocked data folder.
    QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("database"))));
}

void TestDbManager::unwritableDatabaseSaidOnceAndWorkGoesOn()
{
    Log::writeMessage(*m_db, "INFO", "f", "before", 0);
    m_db->commitPending();
    // Tests run with every permission; SQLite's own switch makes the file refuse writes.
    const QString name =
        QStringLiteral("local_db_") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    QSqlQuery pragma(QSqlDatabase::database(name));
    // query_only makes every write on this connection fail with a read-only error while reads keep
    // working.
    QVERIFY(pragma.exec("PRAGMA query_only = ON"));

    QSignalSpy notices(DbManager::notices(), &DbNotices::unwritable);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não pode ser gravado"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^add log failed: .*readonly"));
    for (int i = 0; i < 50; ++i) {
        Log::writeMessage(*m_db, "INFO", "f", "lost", 0);
        Log::writeTransaction(*m_db, "INFO", "f", "ConsultarSAT", "000001", "lost", 4);
    }
    m_db->commitPending();
    QCOMPARE(notices.count(), 1);
    // The signal's first argument must name the database file.
    QVERIFY(notices.at(0).at(0).toString().contains(m_db->databasePath()));

    QVERIFY(pragma.exec("PRAGMA query_only = OFF"));
    Log::writeMessage(*m_db, "INFO", "f", "after", 0);
    m_db->commitPending();
    Reader reader(m_db->databasePath());
    QCOMPARE(reader.column("SELECT msg FROM MessageTable ORDER BY id"), (QVariantList{"before", "after"}));
    // Writing successfully again does not send another unwritable signal.
    QCOMPARE(notices.count(), 1);
}

void TestDbManager::rowsStayUnderAMegabyte()
{
    // Two million characters of two UTF-8 bytes each come to four million bytes, well over the
    // limit.
    const QString huge(2000000, QChar(0x00E7)); // two bytes each in UTF-8
    ModulesTable::writeModule(*m_db, "900000001", huge, huge, "", "", "", "", huge, huge, huge);
    Log::writeMessage(*m_db, "INFO", "f", huge, 0);
    m_db->commitPending();
    Reader reader(m_db->databasePath());
    // The five large module columns added together must stay under one MiB once stored.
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

// Same entry point as the other test: a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestDbManager)
#include "tst_dbmanager.moc"
