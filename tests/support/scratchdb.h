#ifndef SCRATCHDB_H
#define SCRATCHDB_H

// What the database tests share: a database manager on a new file of its own, a reader that sees
// the file as another program would, and the check of a ring table's shape.

#include "logdb/dbmanager.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariantList>
#include <QtTest>

#include <memory>

namespace OrvoTest {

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
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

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

    // "name TYPE" of each column of `table`, in order.
    QStringList columns(const QString& table) const
    {
        QStringList names;
        QSqlQuery info(QSqlDatabase::database(m_name));
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            return names;
        while (info.next())
            names << info.value(1).toString() + QLatin1Char(' ') + info.value(2).toString();
        return names;
    }

private:
    QString m_name;
};

// A manager on "zev_db.db" in a new temporary folder, as a table owner's start-up makes it; its
// connection on this thread is closed when it goes.
class ScratchDb
{
public:
    ScratchDb() : m_db(std::make_unique<DbManager>(m_dir.path(), QStringLiteral("zev_db.db"))) {}
    ~ScratchDb() { m_db->releaseThreadResources(); }
    ScratchDb(const ScratchDb&) = delete;
    ScratchDb& operator=(const ScratchDb&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    DbManager& db() { return *m_db; }
    QString dir() const { return m_dir.path(); }
    QString path() const { return m_db->databasePath(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DbManager> m_db;
};

// `table` is a ring of `ring` rows, with `columns` after its id and seq (and timestamp, when
// `columns` starts with it) as its owner has always made it: files written before still open.
inline void verifyRingTable(const Reader& reader, const QString& table, const QStringList& columns, int ring)
{
    const QStringList head = {QStringLiteral("id INTEGER"), QStringLiteral("seq INTEGER")};
    QCOMPARE(reader.columns(table), head + columns);

    const QString createSql =
        reader.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='%1'").arg(table))
            .toString();
    QVERIFY(createSql.contains("id INTEGER NOT NULL PRIMARY KEY ON CONFLICT REPLACE AUTOINCREMENT"));
    QVERIFY(createSql.contains("seq INTEGER CONSTRAINT ix1Seq UNIQUE ON CONFLICT REPLACE"));
    if (columns.contains("timestamp DATETIME"))
        QVERIFY(createSql.contains("timestamp DATETIME DEFAULT(STRFTIME('%Y-%m-%d %H:%M:%f','NOW','localtime'))"));

    const QString trigger =
        reader.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='trigger' AND name='trIns%1'").arg(table))
            .toString();
    QCOMPARE(trigger, QStringLiteral("CREATE TRIGGER trIns%1 AFTER INSERT ON %1 BEGIN update %1 set seq = id % %2 "
                                     "where id=(select max(id) from %1); END")
                          .arg(table)
                          .arg(ring));
}

} // namespace OrvoTest

#endif // SCRATCHDB_H
