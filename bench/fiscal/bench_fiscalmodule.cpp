// Module control figures: a 100 000-line module log from request to the last record on the GUI
// thread (beside the bare decode-and-split floor), and the round trip of one ConsultarSAT.
// Runs in a temporary settings and data folder; the program log goes to a temporary database.
#include "fiscalcode.h"
#include "fiscalmodule.h"
#include "log.h"
#include "orvotest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {
OrvoTest::Simulator* g_simulator = nullptr;
QByteArray g_logAnswer;
const int kLines = 100000;

QByteArray moduleLog(int lines)
{
    QByteArray text;
    text.reserve(lines * 64);
    for (int i = 0; i < lines; ++i) {
        text += "20190102" + QByteArray::number(100000 + i % 100000).right(6) + "|SAT|INFO|Evento de teste número " +
                QByteArray::number(i);
        if (i + 1 < lines)
            text += '\n';
    }
    return text;
}

// Peak resident memory since the last reset, in kB (Linux).
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_LogExtraction(benchmark::State& state)
{
    FiscalModule module;
    module.setSerialNumber(QStringLiteral("900004019"));
    int records = 0;
    QObject::connect(&module, &FiscalModule::appendTable, [&records](const QJsonObject&) { ++records; });
    long peak = 0;
    for (auto _ : state) {
        records = 0;
        resetPeak();
        const long before = peakKb();
        g_simulator->setNextAnswer(QStringLiteral("ExtrairLogs"), g_logAnswer);
        QEventLoop loop;
        QObject::connect(&module, &FiscalModule::received, &loop, &QEventLoop::quit);
        module.sendMessage(FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"));
        loop.exec();
        peak = std::max(peak, peakKb() - before);
        if (records != kLines)
            state.SkipWithError("records missing");
    }
    state.counters["records"] = records;
    state.counters["peak_extra_MB"] = peak / 1024.0;
}
BENCHMARK(BM_LogExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor: decode the same Base64 and cut it into lines and fields, nothing else.
void BM_LogDecodeFloor(benchmark::State& state)
{
    const QByteArray encoded = g_logAnswer.mid(g_logAnswer.lastIndexOf('|') + 1);
    for (auto _ : state) {
        const QStringList lines = QString::fromUtf8(QByteArray::fromBase64(encoded)).split(QLatin1Char('\n'));
        int fields = 0;
        for (const QString& line : lines)
            fields += line.split(QLatin1Char('|')).size();
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_LogDecodeFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ConsultarSatRoundTrip(benchmark::State& state)
{
    FiscalModule module;
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int i = 0; i < 1000; ++i) {
            QElapsedTimer timer;
            timer.start();
            QEventLoop loop;
            QObject::connect(&module, &FiscalModule::received, &loop, &QEventLoop::quit);
            module.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
            loop.exec();
            times.push_back(timer.nsecsElapsed() / 1000.0);
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[times.size() * 99 / 100];
}
BENCHMARK(BM_ConsultarSatRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    QCoreApplication app(argc, argv);
    OrvoTest::isolate(dir.path());
    OrvoTest::startLog();

    OrvoTest::Simulator simulator;
    if (!simulator.load())
        return 1;
    g_simulator = &simulator;
    FiscalModule control;
    control.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
    g_logAnswer = "000001|15000|Transferência completa|||" + moduleLog(kLines).toBase64();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Log::instance()->shutdown();
    return 0;
}
