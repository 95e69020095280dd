#include "logdb/integritycheck.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
const int kPageSize = 4096;

// A sound database of about a hundred pages: one table of long rows; with a write-ahead log like
// the program's own file, when asked.
bool makeDatabase(const QString& path, bool wal = false)
{
    const QString name = QStringLiteral("maker_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            made = query.exec(QStringLiteral("PRAGMA page_size = %1").arg(kPageSize)) &&
                   (!wal || query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) &&
                   query.exec(QStringLiteral("CREATE TABLE MessageTable(id INTEGER PRIMARY KEY, msg TEXT)")) &&
                   db.transaction();
            for (int i = 0; made && i < 2000; ++i)
                made = query.exec(QStringLiteral("INSERT INTO MessageTable(msg) VALUES ('%1')")
                                      .arg(QString(200, QLatin1Char('a' + i % 26))));
            made = made && db.commit();
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return made;
}

// Overwrites one page with rubbish; page 1 holds the header and the schema.
bool spoilPage(const QString& path, int page)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * kPageSize))
        return false;
    return file.write(QByteArray(kPageSize, '\x5a')) == kPageSize;
}

// Adds `rows` long rows to the sound database at `path`, in one statement.
bool growDatabase(const QString& path, int rows)
{
    const QString name = QStringLiteral("grower_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool grown = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            grown =
                query.exec(QStringLiteral("INSERT INTO MessageTable(msg) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                          "SELECT i + 1 FROM n WHERE i < %1) SELECT printf('%.300c', 'b') FROM n")
                               .arg(rows));
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return grown;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestIntegrityCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { IntegrityCheck::setFullCheckInBackground(true); }
    void cleanup() { IntegrityCheck::forgetChecked(); }

    // What each check sees of each kind of file.
    void verdicts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("quick");
        QTest::addColumn<int>("full");
        QTest::newRow("sound") << "sound" << int(IntegrityCheck::Sound) << int(IntegrityCheck::Sound);
        QTest::newRow("sound, write-ahead log") << "wal" << int(IntegrityCheck::Sound) << int(IntegrityCheck::Sound);
        QTest::newRow("empty file") << "empty" << int(IntegrityCheck::Sound) << int(IntegrityCheck::Sound);
        QTest::newRow("not a database") << "garbage" << int(IntegrityCheck::Damaged) << int(IntegrityCheck::Damaged);
        QTest::newRow("broken header") << "header" << int(IntegrityCheck::Damaged) << int(IntegrityCheck::Damaged);
        // Beyond the pages a start reads: only the full check finds it.
        QTest::newRow("page deep inside") << "deep" << int(IntegrityCheck::Sound) << int(IntegrityCheck::Damaged);
        QTest::newRow("missing file") << "missing" << int(IntegrityCheck::Unknown) << int(IntegrityCheck::Unknown);
    }

    void verdicts()
    {
        QFETCH(QString, kind);
        QFETCH(int, quick);
        QFETCH(int, full);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zev_db.db"));
        if (kind == QLatin1String("sound") || kind == QLatin1String("deep") || kind == QLatin1String("wal"))
            QVERIFY(makeDatabase(path, kind == QLatin1String("wal")));
        if (kind == QLatin1String("deep"))
            QVERIFY(spoilPage(path, 60));
        if (kind == QLatin1String("empty") || kind == QLatin1String("garbage") || kind == QLatin1String("header")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("garbage"))
                file.write(QByteArray("not a database, just text\n").repeated(300));
            if (kind == QLatin1String("header"))
                file.write(QByteArray("SQLite format 3", 16) + QByteArray(4080, '\xff'));
        }
        const QByteArray before = contentOf(path);
        QString reason;
        QCOMPARE(int(IntegrityCheck::quick(path, &reason)), quick);
        QCOMPARE(int(IntegrityCheck::full(path, &reason)), full);
        if (full == IntegrityCheck::Damaged)
            QVERIFY(!reason.isEmpty());
        // A check writes nothing, and makes no file where there was none.
        QCOMPARE(contentOf(path), before);
        QCOMPARE(QFile::exists(path), kind != QLatin1String("missing"));
    }

    // Damage deep in the file: the start goes on with it, the check in the background writes it
    // down, and the next start moves the file aside, whole, before anything opens it.
    void deepDamageMovedAsideAtTheNextStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zev_db.db"));
        QVERIFY(makeDatabase(path));
        QVERIFY(spoilPage(path, 60));
        const QByteArray damaged = contentOf(path);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved aside at the next start")));
        IntegrityCheck::atStart(path);
        QVERIFY(QFile::exists(path));
        QVERIFY(IntegrityCheck::waitForAll(30000));
        QVERIFY(QFile::exists(IntegrityCheck::markerPath(path)));
        QCOMPARE(contentOf(path), damaged);
        // Once per file and process: a second manager on the same file changes nothing.
        IntegrityCheck::atStart(path);
        QVERIFY(QFile::exists(path));

        IntegrityCheck::forgetChecked();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved aside to")));
        IntegrityCheck::atStart(path);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(IntegrityCheck::markerPath(path)));
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("zev_db.db.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(contentOf(dir.filePath(aside.first())), damaged);
    }

    // Quitting does not wait for the full check of a large file: the check is interrupted, and
    // what it had not finished tells nothing (no mark, the file stays where it is). The next start
    // checks again and finds the damage.
    void interruptedCheckActsOnNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zev_db.db"));
        QVERIFY(makeDatabase(path));
        // Some 50 MB: far more than the check could read before it is interrupted.
        QVERIFY(growDatabase(path, 150000));
        const int pages = int(QFileInfo(path).size() / kPageSize);
        QVERIFY(pages > 10000);
        QVERIFY(spoilPage(path, pages - 100));

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("interrupted: the program ends")));
        IntegrityCheck::atStart(path);
        IntegrityCheck::stopAll();
        QVERIFY(!QFile::exists(IntegrityCheck::markerPath(path)));
        QVERIFY(QFile::exists(path));

        IntegrityCheck::forgetChecked();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved aside at the next start")));
        IntegrityCheck::atStart(path);
        QVERIFY(QFile::exists(path));
        QVERIFY(IntegrityCheck::waitForAll(120000));
        QVERIFY(QFile::exists(IntegrityCheck::markerPath(path)));
    }

    // A sound file stays where it is and leaves no mark.
    void soundFileLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zev_db.db"));
        QVERIFY(makeDatabase(path));
        IntegrityCheck::atStart(path);
        QVERIFY(IntegrityCheck::waitForAll(30000));
        QVERIFY(QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("zev_db.db")});
    }
};

QTEST_GUILESS_MAIN(TestIntegrityCheck)
#include "tst_integritycheck.moc"
