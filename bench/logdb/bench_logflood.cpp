// A flood of program messages: four threads write debug lines as fast as they can for ten seconds.
// Prints the peak memory above idle, the rows kept per second and the rows the ring let go, beside
// the floor of the same machine in the same run: one thread inserting the same rows into SQLite
// directly, in one transaction, for the same table.
#include "logdb/dbmanager.h"
#include "logdb/log.h"
#include "peakmemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Reads the highest id in MessageTable through the program's own log query. main subtracts a
// reading taken before the flood from one taken after it to get the rows written. A missing
// maximum reads back as 0.
qint64 lastMessageId()
{
    const QJsonArray rows = Log::instance()->getResultTable(QStringLiteral("SELECT max(id) AS last FROM MessageTable"));
    return rows.at(0).toObject().value(QStringLiteral("last")).toVariant().toLongLong();
}

// Measures plain SQLite on a table built by the program's own schema code, so both sides write the
// same columns. It inserts for `seconds` on one prepared statement and returns rows per second.
double floorRowsPerSecond(const QString& folder, int seconds)
{
    {
        DbManager schema(folder, QStringLiteral("floor.db"));
        Log::createMessageTable(schema);
        schema.releaseThreadResources();
    }
    double rate = 0;
    {
        // The connection has its own name so it stays apart from the default one. It lives in an
        // inner block because removeDatabase at the end must run only after every QSqlDatabase and
        // QSqlQuery on it is gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(folder + QStringLiteral("/floor.db"));
        db.open();
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO MessageTable (lv_log, function, msg, sent) VALUES (?, ?, ?, ?)"));
        QElapsedTimer timer;
        timer.start();
        qint64 rows = 0;
        db.transaction();
        while (timer.elapsed() < seconds * 1000) {
            insert.bindValue(0, QStringLiteral("DEBG"));
            insert.bindValue(1, QStringLiteral("void flood(int)"));
            insert.bindValue(2, QStringLiteral("(line 42): mensagem de enxurrada %1").arg(rows));
            insert.bindValue(3, 0);
            insert.exec();
            // Commits every 1000 rows and opens the next transaction at once. For example, 25 300
            // rows make 25 commits here, and the final commit after the loop covers the last 300.
            if (++rows % 1000 == 0) {
                db.commit();
                db.transaction();
            }
        }
        db.commit();
        // For example, 50 000 rows in 2 000 ms give 25 000 rows/s.
        rate = rows / (timer.elapsed() / 1000.0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    return rate;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    // A non-number or a value below 1 becomes 1 second; with no argument the flood runs 10
    // seconds.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int threads = 4;

    Log::start();
    // The log is flushed before the starting id is read and again after the writers stop, so both
    // id readings bracket only the flood's rows.
    Log::instance()->flush();
    const qint64 firstId = lastMessageId();
    Bench::PeakMemory memory;
    std::atomic<qint64> produced{0};
    std::vector<std::unique_ptr<QThread>> writers;
    QElapsedTimer timer;
    timer.start();
    for (int t = 0; t < threads; ++t) {
        // Each thread counts into its own n and adds it to the shared atomic once, at the end. The
        // timer, seconds and produced are shared by reference.
        writers.emplace_back(QThread::create([&, t] {
            qint64 n = 0;
            while (timer.elapsed() < seconds * 1000)
                qDebug().noquote() << "mensagem de enxurrada" << t << n++;
            produced += n;
        }));
        writers.back()->start();
    }
    for (auto& writer : writers)
        writer->wait();
    // writeSeconds ends when the writers stop. totalSeconds also includes the final flush, and the
    // kept rate uses totalSeconds.
    const double writeSeconds = timer.elapsed() / 1000.0;
    Log::instance()->flush();
    const double totalSeconds = timer.elapsed() / 1000.0;
    const double peakMb = memory.stop();

    const qint64 rows = lastMessageId() - firstId;
    const QJsonArray notes = Log::instance()->getResultTable(
        QStringLiteral("SELECT count(*) AS n FROM MessageTable WHERE msg LIKE '%Registros mais antigos%'"));
    Log::instance()->shutdown();

    // The floor runs for 2 seconds, not `seconds`, after the log has been shut down.
    const double floor = floorRowsPerSecond(dir.path(), 2);
    const double kept = rows / totalSeconds;
    std::printf("flood: %d threads, %.1f s writing, %.1f s until all written\n", threads, writeSeconds, totalSeconds);
    // Rows let go are produced minus rows. For example, 400 000 produced and 380 000 written give
    // 20 000.
    std::printf("messages produced %lld (%.0f/s), rows written %lld, let go by the ring %lld\n",
                static_cast<long long>(produced.load()), produced / writeSeconds, static_cast<long long>(rows),
                static_cast<long long>(produced.load() - rows));
    std::printf("peak memory above idle %.1f MB\n", peakMb);
    std::printf("rows kept %.0f/s, floor (one thread, plain SQLite) %.0f rows/s, ratio %.2f\n", kept, floor,
                kept / floor);
    // Prints the count of rows whose msg matched the LIKE pattern above.
    std::printf("count rows %d\n", notes.at(0).toObject().value(QStringLiteral("n")).toInt());
    return 0;
}
