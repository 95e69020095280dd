#ifndef WALCHECKPOINTER_H
#define WALCHECKPOINTER_H

#include <QString>
#include <QThreadPool>

#include <atomic>

// Copies what the write-ahead log of a database holds into the database file, on a connection and
// a thread of its own. The writer's commits then never run a checkpoint (with the syncs it makes)
// themselves: a request whose record waits for its commit waits only for the commit. Committed
// rows are in the write-ahead log either way; a checkpoint only moves them, so nothing stored can
// be lost by one that comes later or not at all (the next opening of the file finishes it).
class WalCheckpointer
{
public:
    explicit WalCheckpointer(const QString& databasePath);
    // Waits for a checkpoint under way and closes the connection.
    ~WalCheckpointer();

    // From the writer, after a commit of `rows` rows: once enough have gathered, a checkpoint is
    // asked for. Never waits.
    void committed(int rows);

    // Rows committed between two checkpoints: the write-ahead log stays a few hundred kilobytes.
    static const int kRowsPerCheckpoint = 256;

private:
    // On the checkpoint thread.
    void checkpoint();

    QString m_path;
    QString m_connection;
    QThreadPool m_pool;
    std::atomic<int> m_rows{0};
    std::atomic<bool> m_asked{false};
};

#endif // WALCHECKPOINTER_H
