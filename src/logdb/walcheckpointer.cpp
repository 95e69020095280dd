/*
 * Counts the rows the writer commits and, once 256 or more have gathered, runs one passive WAL
 * checkpoint on a single pooled thread with its own SQLite connection. committed adds to an atomic
 * counter and uses an atomic flag so that only one checkpoint is queued at a time. checkpoint
 * resets the counter, opens the connection on first use and clears the flag when done. The
 * destructor closes and removes the connection on that same thread, then waits for it.
 */
#include "logdb/walcheckpointer.h"

#include "logdb/logdblog.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
std::atomic<int> g_serial{0};
} // namespace

WalCheckpointer::WalCheckpointer(const QString& databasePath)
    : m_path(databasePath), m_connection(QStringLiteral("orvo-checkpoint-%1").arg(g_serial.fetch_add(1) + 1))
{
    // One thread that stays: the connection belongs to it.
    m_pool.setMaxThreadCount(1);
    // A timeout of -1 keeps the thread from expiring, so the connection is only ever used from the
    // thread that opened it.
    m_pool.setExpiryTimeout(-1);
}

WalCheckpointer::~WalCheckpointer()
{
    const QString name = m_connection;
    // Closing runs on the pool's thread, where the connection was opened; waitForDone also waits
    // for any checkpoint queued before it.
    m_pool.start([name]() {
        if (!QSqlDatabase::contains(name))
            return;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    });
    m_pool.waitForDone();
}

void WalCheckpointer::committed(int rows)
{
    if (rows <= 0)
        return;
    // Example: with 250 counted, a commit of 10 brings the count to 260, which reaches 256;
    // exchange then sets the flag, and only the caller that found it false queues the checkpoint.
    if (m_rows.fetch_add(rows) + rows < kRowsPerCheckpoint || m_asked.exchange(true))
        return;
    m_pool.start([this]() { checkpoint(); });
}

void WalCheckpointer::checkpoint()
{
    // The count is reset before the checkpoint runs, so rows committed while it runs count toward
    // the next one.
    m_rows.store(0);
    {
        QSqlDatabase db;
        if (QSqlDatabase::contains(m_connection)) {
            db = QSqlDatabase::database(m_connection, false);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_path);
        }
        if (!db.isOpen() && !db.open())
            qCDebug(lcLogDb) << "checkpoint: the database cannot be opened:" << db.lastError().text();
        if (db.isOpen()) {
            // PASSIVE: copies what no reader still needs and waits for nobody; the writer goes on
            // appending meanwhile.
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
                qCDebug(lcLogDb) << "checkpoint failed:" << query.lastError().text();
        }
    }
    // The flag is cleared only after the work, so committed can queue the next checkpoint only
    // once this one is over.
    m_asked.store(false);
}
