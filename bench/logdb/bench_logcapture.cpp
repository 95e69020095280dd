// A burst of program messages, from the first debug line until MessageTable holds what it keeps,
// beside the ceiling: a plain SQLite loop inserting the same rows in one transaction. A burst
// longer than the table's ring is not all written: the oldest, which the ring would delete, are
// counted and let go, so the capture can outrun the ceiling.
#include "logdb/dbmanager.h"
#include "logdb/log.h"
#include "peakmemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {
const int kBurst = 100000;
QTemporaryDir* g_dir = nullptr;
double g_captureRate = 0;
double g_ceilingRate = 0;

const QString kText = QStringLiteral("Consulta ao módulo concluída, sessão %1, retorno 08000");
const QString kFunction = QStringLiteral("void FiscalModule::executeFunction(int, const QString&)");

void BM_CaptureToCommittedRow(benchmark::State& state)
{
    Log* log = Log::instance();
    double peakBacklogMb = 0;
    for (auto _ : state) {
        Bench::PeakMemory memory;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBurst; ++i)
            qDebug().noquote() << kText.arg(i);
        log->flush(); // returns once every row above is committed
        const auto end = std::chrono::steady_clock::now();

        const double backlogMb = memory.stop();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        state.counters["msgs_per_s"] = kBurst / seconds;
        // Freed backlog memory is reused by later rounds, so the first round shows the most.
        peakBacklogMb = std::max(peakBacklogMb, backlogMb);
        state.counters["backlog_peak_MB"] = peakBacklogMb;
        g_captureRate = kBurst / seconds;
    }
}

void BM_PlainSqliteCeiling(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("ceiling%1").arg(++round);
        {
            DbManager schema(g_dir->path(), name + QStringLiteral(".db"));
            Log::createMessageTable(schema);
            schema.releaseThreadResources();
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(g_dir->filePath(name + QStringLiteral(".db")));
            db.open();
            QSqlQuery pragma(db);
            pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));

            const auto start = std::chrono::steady_clock::now();
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral(
                "INSERT INTO MessageTable (lv_log, function, msg, sent) VALUES (:lv, :func, :msg, :sent)"));
            for (int i = 0; i < kBurst; ++i) {
                insert.bindValue(QStringLiteral(":lv"), QStringLiteral("DEBG"));
                insert.bindValue(QStringLiteral(":func"), kFunction);
                insert.bindValue(QStringLiteral(":msg"), QStringLiteral("(line 42): ") + kText.arg(i));
                insert.bindValue(QStringLiteral(":sent"), 0);
                if (!insert.exec())
                    state.SkipWithError(qPrintable(insert.lastError().text()));
            }
            db.commit();
            const auto end = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(end - start).count();
            state.SetIterationTime(seconds);
            state.counters["rows_per_s"] = kBurst / seconds;
            g_ceilingRate = kBurst / seconds;
        }
        QSqlDatabase::removeDatabase(name);
    }
}

BENCHMARK(BM_CaptureToCommittedRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSqliteCeiling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    Log* log = Log::start();
    log->flush();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    log->shutdown();
    if (g_captureRate > 0 && g_ceilingRate > 0)
        std::printf("capture %.0f msg/s, ceiling %.0f rows/s, ratio %.2f\n", g_captureRate, g_ceilingRate,
                    g_captureRate / g_ceilingRate);
    return 0;
}
