// Module control figures: a 100 000-line module log from request to the last record on the GUI
// thread (beside the bare decode-and-split floor), and the round trip of one ConsultarSAT; both with
// the driver in its host process and inside the program, in the same run.
// Runs in a temporary settings and data folder; the program log goes to a temporary database.
#include "driverhostclient.h"
#include "driversat.h"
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
#include <cstdio>
#include <vector>

namespace {
OrvoTest::Simulator* g_simulator = nullptr;
QString g_faultFile;
const int kLines = 100000;

// Per place (0 in the program, 1 in the host): the figures compared at the end.
double g_medianUs[2] = {0, 0};
double g_p99Us[2] = {0, 0};
double g_extractionMs[2] = {0, 0};

void place(const benchmark::State& state)
{
    DriverHostClient::setMode(state.range(0) ? DriverHostClient::Mode::Host : DriverHostClient::Mode::InProcess);
}

void setFault(const QByteArray& fault)
{
    QFile file(g_faultFile);
    if (file.open(QIODevice::WriteOnly))
        file.write(fault);
}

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

// The substitute driver makes up the log (the `log` fault item) on each call, in either place.
void BM_LogExtraction(benchmark::State& state)
{
    place(state);
    setFault("log=" + QByteArray::number(kLines) + "@ExtrairLogs");
    FiscalModule module;
    module.setSerialNumber(QStringLiteral("900004019"));
    int records = 0;
    QObject::connect(&module, &FiscalModule::appendTable, [&records](const QJsonObject&) { ++records; });
    long peak = 0;
    double total = 0;
    for (auto _ : state) {
        records = 0;
        resetPeak();
        const long before = peakKb();
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        QObject::connect(&module, &FiscalModule::received, &loop, &QEventLoop::quit);
        module.sendMessage(FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"));
        loop.exec();
        total += timer.nsecsElapsed() / 1e6;
        peak = std::max(peak, peakKb() - before);
        if (records != kLines)
            state.SkipWithError("records missing");
    }
    setFault(QByteArray());
    g_extractionMs[state.range(0)] = total / double(state.iterations());
    state.counters["records"] = records;
    state.counters["peak_extra_MB"] = peak / 1024.0;
}
BENCHMARK(BM_LogExtraction)
    ->ArgName("host")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The floor: decode the same Base64 and cut it into lines and fields, nothing else.
void BM_LogDecodeFloor(benchmark::State& state)
{
    const QByteArray encoded = moduleLog(kLines).toBase64();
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
    place(state);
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
    g_medianUs[state.range(0)] = times[times.size() / 2];
    g_p99Us[state.range(0)] = times[times.size() * 99 / 100];
    state.counters["median_us"] = g_medianUs[state.range(0)];
    state.counters["p99_us"] = g_p99Us[state.range(0)];
}
// The binding alone, without the module control's settings and records around it: what the host
// itself adds to one driver call.
void BM_DriverCall(benchmark::State& state)
{
    place(state);
    const bool log = state.range(1) != 0;
    if (log)
        setFault("log=" + QByteArray::number(kLines) + "@ExtrairLogs");
    std::vector<double> times;
    int session = 1;
    // The binding's debug lines would go to the program log's database; that cost is not the host's.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        DriverSat driver;
        driver.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
        const QString answer =
            DriverSat::answer(log ? driver.funcExtrairLogs(session, "abc") : driver.funcConsultarSAT(session));
        ++session;
        times.push_back(timer.nsecsElapsed() / 1000.0);
        if (answer.isEmpty())
            state.SkipWithError("no answer");
    }
    qInstallMessageHandler(previous);
    setFault(QByteArray());
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[times.size() * 99 / 100];
}
BENCHMARK(BM_DriverCall)
    ->ArgNames({"host", "log"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(1000);
BENCHMARK(BM_DriverCall)
    ->ArgNames({"host", "log"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The host starts on the first call; the warm-up run keeps that out of the figures.
BENCHMARK(BM_ConsultarSatRoundTrip)
    ->ArgName("host")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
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
    g_faultFile = dir.path() + QStringLiteral("/simulator/fault");
    FiscalModule control;
    control.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
    {
        // Starts the host before anything is timed.
        DriverHostClient::setMode(DriverHostClient::Mode::Host);
        QEventLoop loop;
        QObject::connect(&control, &FiscalModule::received, &loop, &QEventLoop::quit);
        control.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
        loop.exec();
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_medianUs[0] > 0 && g_medianUs[1] > 0)
        std::printf("ConsultarSAT x1000: in the program median %.1f us, p99 %.1f us; in the host median %.1f us, "
                    "p99 %.1f us: the host adds %.1f us to the median\n",
                    g_medianUs[0], g_p99Us[0], g_medianUs[1], g_p99Us[1], g_medianUs[1] - g_medianUs[0]);
    if (g_extractionMs[0] > 0 && g_extractionMs[1] > 0)
        std::printf("ExtrairLogs, %d lines: in the program %.0f ms, in the host %.0f ms: %.2fx\n", kLines,
                    g_extractionMs[0], g_extractionMs[1], g_extractionMs[1] / g_extractionMs[0]);
    Log::instance()->shutdown();
    return 0;
}
