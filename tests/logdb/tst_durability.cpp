/*
 * Runs the writer program in a child process whose XDG data and config folders point into a
 * temporary directory, then inspects the database it leaves behind. start launches the program and
 * waits for its "ready" line. Each test then ends the process, either with a catchable signal or
 * with a hard kill, and reads the file through query's fresh connection. The tests cover three
 * cases: an orderly end writes every message, hard kills leave a sound file that the next start
 * reuses, and a file that is not a database is moved aside and replaced.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
QString databaseFolder(const QTemporaryDir& dir)
{
    // This is the writer's database folder under the data home that start sets to dir.path().
    return dir.filePath(QStringLiteral("Central Orvo/database"));
}

// Opens the file as another program would and runs one query.
QVariantList query(const QString& path, const QString& sql)
{
    // Each call gets a unique connection name, so it can add and remove its own connection without
    // meeting one left by an earlier call.
    const QString name = QUuid::createUuid().toString();
    QVariantList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // If the open or the query fails, the list stays empty, so .value(0).toInt() in the
            // callers reads 0.
            if (q.exec(sql))
                while (q.next())
                    values << q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}
} // namespace

class TestDurability : public QObject
{
    Q_OBJECT
private slots:
    void orderlyEndWritesEverything_data();
    void orderlyEndWritesEverything();
    void killDuringBurstLeavesSoundFile();
    void garbageFileMovedAside();

private:
    bool start(QProcess& process, const QTemporaryDir& dir, const QStringList& args);
};

bool TestDurability::start(QProcess& process, const QTemporaryDir& dir, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    // Stdout is kept apart from stderr, so the line read for "ready" can only come from stdout.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(LOGDB_WRITER), args);
    if (!process.waitForStarted(5000))
        return false;
    // Each wait can last up to 10 s. The start fails as soon as one wait passes with no new data,
    // before a full line has arrived.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return false;
    }
    // trimmed drops the line end, so the raw line "ready\n" compares equal to "ready".
    return process.readLine().trimmed() == "ready";
}

void TestDurability::orderlyEndWritesEverything_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestDurability::orderlyEndWritesEverything()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QProcess process;
    // Enough that the worker is still behind when the signal comes, within the 10000-ring.
    const int count = 8000;
    QVERIFY(start(process, dir, {QStringLiteral("orderly"), QString::number(count)}));
    ::kill(process.processId(), signalNumber);
    // After the signal, the writer must drain its backlog and exit by itself, all within 30 s.
    QVERIFY(process.waitForFinished(30000));
    // A normal exit with code 0 means the writer caught the signal and returned, rather than being
    // ended by it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QString path = databaseFolder(dir) + QStringLiteral("/zev_db.db");
    QCOMPARE(
        query(path, QStringLiteral("SELECT count(*) FROM MessageTable WHERE msg LIKE '%durable %'")).value(0).toInt(),
        count);
    // The distinct count must also equal count, so no message was written twice.
    QCOMPARE(query(path, QStringLiteral("SELECT count(DISTINCT msg) FROM MessageTable WHERE msg LIKE '%durable %'"))
                 .value(0)
                 .toInt(),
             count);
    QCOMPARE(query(path, QStringLiteral("SELECT serialnumber FROM ModuleTable")), QVariantList{"900000001"});
    // !x == 0 parses as (!x) == 0, which holds exactly when at least one such message exists.
    QVERIFY(
        !query(path, QStringLiteral("SELECT count(*) FROM MessageTable WHERE msg LIKE '%received, ending in order%'"))
             .value(0)
             .toInt() == 0);
}

void TestDurability::killDuringBurstLeavesSoundFile()
{
    QTemporaryDir dir;
    const QString path = databaseFolder(dir) + QStringLiteral("/zev_db.db");
    // The rounds wait 150, 250 and 350 ms, so each kill lands at a different point in the burst.
    // The file must pass integrity_check after every round.
    for (int round = 0; round < 3; ++round) {
        QProcess process;
        QVERIFY(start(process, dir, {QStringLiteral("burst")}));
        QTest::qWait(150 + 100 * round);
        // On Unix, QProcess::kill sends SIGKILL, which the writer cannot catch, so nothing gets
        // the chance to finish.
        process.kill();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(query(path, QStringLiteral("PRAGMA integrity_check")), QVariantList{"ok"});
    }
    // Some rows written before the kills must have survived.
    QVERIFY(query(path, QStringLiteral("SELECT count(*) FROM MessageTable")).value(0).toInt() > 0);

    // The next start works on the same file and nothing is moved aside.
    QProcess next;
    QVERIFY(start(next, dir, {QStringLiteral("orderly"), QStringLiteral("10")}));
    ::kill(next.processId(), SIGTERM);
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(
        query(path, QStringLiteral("SELECT count(*) FROM MessageTable WHERE msg LIKE '%durable %'")).value(0).toInt(),
        10);
    QCOMPARE(QDir(databaseFolder(dir)).entryList({QStringLiteral("*.damaged-*")}).size(), 0);
}

void TestDurability::garbageFileMovedAside()
{
    QTemporaryDir dir;
    // The folder is made first so the garbage file can sit where the writer will look for it.
    QVERIFY(QDir().mkpath(databaseFolder(dir)));
    const QString path = databaseFolder(dir) + QStringLiteral("/zev_db.db");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds 24 bytes × 500 = 12000 bytes of text and no database header.
        file.write(QByteArray("garbage, not a database\n").repeated(500));
    }
    QProcess process;
    QVERIFY(start(process, dir, {QStringLiteral("orderly"), QStringLiteral("10")}));
    ::kill(process.processId(), SIGTERM);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);

    // Exactly one copy is moved aside, and a new sound file with ten messages then takes its path.
    QCOMPARE(QDir(databaseFolder(dir)).entryList({QStringLiteral("zev_db.db.damaged-*")}).size(), 1);
    QCOMPARE(query(path, QStringLiteral("PRAGMA integrity_check")), QVariantList{"ok"});
    QCOMPARE(
        query(path, QStringLiteral("SELECT count(*) FROM MessageTable WHERE msg LIKE '%durable %'")).value(0).toInt(),
        10);
    // The move is itself in the log.
    QCOMPARE(query(path, QStringLiteral("SELECT count(*) FROM MessageTable WHERE msg LIKE '%moved aside%'"))
                 .value(0)
                 .toInt(),
             1);
}

QTEST_GUILESS_MAIN(TestDurability)
#include "tst_durability.moc"
