// The checkpoints of a writer that leaves them to a thread of their own.
#include "logdb/walcheckpointer.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestWalCheckpointer : public QObject
{
    Q_OBJECT

private slots:
    // A writer that never checkpoints itself: its rows still reach the database file while it
    // writes, and all rows are read back.
    void rowsReachTheFileWhileTheWriterGoesOn()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("wal.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery setup(db);
            QVERIFY(setup.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
            QVERIFY(setup.exec(QStringLiteral("PRAGMA synchronous = NORMAL")));
            QVERIFY(setup.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            QVERIFY(setup.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, msg TEXT)")));
            const qint64 emptyFile = QFileInfo(path).size();

            auto checkpointer = std::make_unique<WalCheckpointer>(path);
            const QString text(2000, QLatin1Char('x'));
            QSqlQuery insert(db);
            QVERIFY(insert.prepare(QStringLiteral("INSERT INTO t (msg) VALUES (?)")));
            for (int group = 0; group < 200; ++group) {
                QVERIFY(db.transaction());
                for (int row = 0; row < 25; ++row) {
                    insert.addBindValue(text);
                    QVERIFY(insert.exec());
                }
                QVERIFY(db.commit());
                checkpointer->committed(25);
                if (group % 20 == 19)
                    QTest::qWait(20); // a writer pauses now and then; the checkpoints catch up
            }
            // 5 000 rows of 2 KB: 10 MB, in the file though the writer never copied them there.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > emptyFile + 5 * 1024 * 1024, 10000);
            checkpointer.reset();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery count(db);
            QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM t")));
            QVERIFY(count.next());
            QCOMPARE(count.value(0).toInt(), 5000);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    }
};

QTEST_GUILESS_MAIN(TestWalCheckpointer)
#include "tst_walcheckpointer.moc"
