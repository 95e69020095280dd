// Module control figures: a 100 000-line module log from request to the last record on the GUI
// thread (beside the bare decode-and-split floor), and the round trip of one ConsultarSAT; each
// with the driver in its host process and inside the program, in turns, in the same run.
// Runs in a temporary settings and data folder; the program log goes to a temporary database.
#include "fiscal/driverhostclient.h"
#include "fiscal/driversat.h"
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"
#include "orvotest.h"
#include "fiscal/satabi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLibrary>
#include <QThread>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

namespace {
QString g_faultFile;
const int kLines = 100000;

// Both places, the program (0) and the driver host (1), are measured in turns inside one benchmark,
// so that a machine that grows busier, or a database that grows, weighs on both alike.
enum Place
{
    InProgram = 0,
    InHost = 1
};

struct Figures
{
    std::vector<double> times[2];
    double median(int place) { return percentile(place, 50); }
    double p99(int place) { return percentile(place, 99); }
    double mean(int place)
    {
        double sum = 0;
        for (double t : times[place])
            sum += t;
        return times[place].empty() ? 0 : sum / double(times[place].size());
    }
    double percentile(int place, int p)
    {
        std::vector<double>& t = times[place];
        if (t.empty())
            return 0;
        std::sort(t.begin(), t.end());
        return t[std::min(t.size() - 1, t.size() * size_t(p) / 100)];
    }
};

Figures g_roundTrip;
Figures g_extraction;

void use(int place)
{
    DriverHostClient::setMode(place == InHost ? DriverHostClient::Mode::Host : DriverHostClient::Mode::InProcess);
}

// Calls `measure(place)` for both places, `pairs` times, the first place alternating.
template <typename Measure> void inTurns(int pairs, Measure measure)
{
    for (int i = 0; i < pairs; ++i)
        for (int k = 0; k < 2; ++k) {
            const int place = (i + k) % 2;
            use(place);
            measure(place);
        }
    DriverHostClient::setMode(DriverHostClient::Mode::Configured);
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

// A 100 000-line module log from the request to the last record on the GUI thread. The
// substitute driver makes the log up (the `log` fault item) on each call, in either place.
void BM_LogExtraction(benchmark::State& state)
{
    setFault("log=" + QByteArray::number(kLines) + "@ExtrairLogs");
    FiscalModule module;
    module.setSerialNumber(QStringLiteral("900004019"));
    int records = 0;
    QObject::connect(&module, &FiscalModule::appendTable, [&records](const QJsonObject&) { ++records; });
    long peak[2] = {0, 0};
    for (auto _ : state) {
        inTurns(1, [&](int place) {
            records = 0;
            resetPeak();
            const long before = peakKb();
            QElapsedTimer timer;
            timer.start();
            QEventLoop loop;
            QObject::connect(&module, &FiscalModule::received, &loop, &QEventLoop::quit);
            module.sendMessage(FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"));
            loop.exec();
            g_extraction.times[place].push_back(timer.nsecsElapsed() / 1e6);
            peak[place] = std::max(peak[place], peakKb() - before);
            if (records != kLines)
                state.SkipWithError("records missing");
        });
    }
    setFault(QByteArray());
    state.counters["program_ms"] = g_extraction.mean(InProgram);
    state.counters["host_ms"] = g_extraction.mean(InHost);
    state.counters["program_peak_MB"] = peak[InProgram] / 1024.0;
    state.counters["host_peak_MB"] = peak[InHost] / 1024.0;
}
BENCHMARK(BM_LogExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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

// The floor of a request: the driver's own function, called straight from the loaded library.
ConsultarSATFn g_bareConsultarSat = nullptr;
std::vector<double> g_bare;

// 1 000 ConsultarSAT in each place, one after the other, through the module control: session
// number, transaction records, delivery. Each pair is followed by one bare call of the driver.
void BM_ConsultarSatRoundTrip(benchmark::State& state)
{
    FiscalModule module;
    int session = 900000;
    for (auto _ : state) {
        inTurns(1000, [&](int place) {
            QElapsedTimer timer;
            timer.start();
            QEventLoop loop;
            QObject::connect(&module, &FiscalModule::received, &loop, &QEventLoop::quit);
            module.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
            loop.exec();
            g_roundTrip.times[place].push_back(timer.nsecsElapsed() / 1000.0);
            if (place == InHost && g_bareConsultarSat) {
                timer.restart();
                benchmark::DoNotOptimize(g_bareConsultarSat(++session));
                g_bare.push_back(timer.nsecsElapsed() / 1000.0);
            }
        });
    }
    state.counters["program_median_us"] = g_roundTrip.median(InProgram);
    state.counters["program_p99_us"] = g_roundTrip.p99(InProgram);
    state.counters["host_median_us"] = g_roundTrip.median(InHost);
    state.counters["host_p99_us"] = g_roundTrip.p99(InHost);
}
BENCHMARK(BM_ConsultarSatRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The binding alone, without the module control's settings and records around it: what the host
// itself adds to one driver call (range 0: ConsultarSAT x1000; 1: the 100 000-line log x3).
void BM_DriverCall(benchmark::State& state)
{
    const bool log = state.range(0) != 0;
    if (log)
        setFault("log=" + QByteArray::number(kLines) + "@ExtrairLogs");
    Figures figures;
    int session = 1;
    // The binding's debug lines would go to the program log's database; that cost is not the host's.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (auto _ : state) {
        inTurns(log ? 3 : 1000, [&](int place) {
            QElapsedTimer timer;
            timer.start();
            DriverSat driver;
            driver.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
            const QString answer =
                DriverSat::answer(log ? driver.funcExtrairLogs(session, "abc") : driver.funcConsultarSAT(session));
            ++session;
            figures.times[place].push_back(timer.nsecsElapsed() / 1000.0);
            if (answer.isEmpty())
                state.SkipWithError("no answer");
        });
    }
    qInstallMessageHandler(previous);
    setFault(QByteArray());
    state.counters["program_median_us"] = figures.median(InProgram);
    state.counters["program_p99_us"] = figures.p99(InProgram);
    state.counters["host_median_us"] = figures.median(InHost);
    state.counters["host_p99_us"] = figures.p99(InHost);
}
BENCHMARK(BM_DriverCall)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// The driver host's resident memory: idle, after log extractions from several pages at once (each
// served on a thread of its own), and after 1 000 ConsultarSAT that follow them. The floor is the
// idle host.
long hostRssKb()
{
    const QList<qint64> hosts = DriverHostClient::hostProcessIds();
    if (hosts.isEmpty())
        return -1;
    QFile status(QStringLiteral("/proc/%1/status").arg(hosts.first()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void BM_HostMemory(benchmark::State& state)
{
    use(InHost);
    // The binding's debug lines would go to the program log's database; that cost is not the host's.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const auto consult = [](int count) {
        for (int i = 0; i < count; ++i) {
            DriverSat driver;
            driver.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
            benchmark::DoNotOptimize(driver.funcConsultarSAT(700000 + i % 1000));
        }
    };
    consult(10);
    const long idle = hostRssKb();
    std::vector<long> afterConsults;
    std::vector<long> afterLogs;
    for (auto _ : state) {
        // Plain ConsultarSAT first, then the same after the host served six module logs at once,
        // each on a thread of its own: every figure should stay where the first round left it.
        for (int round = 0; round < 3; ++round) {
            consult(1000);
            afterConsults.push_back(hostRssKb());
        }
        for (int round = 0; round < 3; ++round) {
            setFault("log=" + QByteArray::number(kLines) + "@ExtrairLogs");
            std::vector<std::unique_ptr<QThread>> pages;
            for (int i = 0; i < 6; ++i) {
                pages.emplace_back(QThread::create([i]() {
                    DriverSat driver;
                    driver.setDllName(QStringLiteral(ORVO_SIMULATOR_PATH));
                    benchmark::DoNotOptimize(driver.funcExtrairLogs(710000 + i, "abc"));
                }));
                pages.back()->start();
            }
            for (auto& page : pages)
                page->wait();
            setFault(QByteArray());
            afterLogs.push_back(hostRssKb());
            consult(1000);
            afterConsults.push_back(hostRssKb());
        }
    }
    qInstallMessageHandler(previous);
    DriverHostClient::setMode(DriverHostClient::Mode::Configured);
    std::printf("driver host resident memory (MB): idle %.1f\n", idle / 1024.0);
    for (size_t i = 0; i < afterConsults.size(); ++i)
        std::printf("  round %zu: %s%.1f after 1 000 ConsultarSAT\n", i + 1,
                    i < 3 ? ""
                          : qPrintable(QStringLiteral("%1 after six 100 000-line logs at once, ")
                                           .arg(afterLogs[i - 3] / 1024.0, 0, 'f', 1)),
                    afterConsults[i] / 1024.0);
    const long last = afterConsults.empty() ? 0 : afterConsults.back();
    std::printf("last ConsultarSAT round against idle: ratio %.2f\n", idle > 0 ? double(last) / double(idle) : 0.0);
    state.counters["host_idle_MB"] = idle / 1024.0;
    state.counters["host_last_MB"] = last / 1024.0;
}
BENCHMARK(BM_HostMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    QCoreApplication app(argc, argv);
    OrvoTest::isolate(dir.path());
    OrvoTest::startLog();

    OrvoTest::Simulator simulator; // arms the driver's test hooks, as in the tests
    if (!simulator.load())
        return 1;
    QLibrary bareDriver(QStringLiteral(ORVO_SIMULATOR_PATH));
    g_bareConsultarSat = reinterpret_cast<ConsultarSATFn>(bareDriver.resolve("ConsultarSAT"));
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
        DriverHostClient::setMode(DriverHostClient::Mode::Configured);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_roundTrip.times[InHost].empty()) {
        Figures bare;
        bare.times[0] = g_bare;
        std::printf("ConsultarSAT x1000 (us)              min     median        p99        max\n");
        const auto row = [](const char* what, Figures& f, int place) {
            std::printf("%-30s %9.1f  %9.1f  %9.1f  %9.1f\n", what, f.percentile(place, 0), f.median(place),
                        f.p99(place), f.percentile(place, 100));
        };
        row("module control, driver host", g_roundTrip, InHost);
        row("module control, in program", g_roundTrip, InProgram);
        row("bare driver call (floor)", bare, 0);
        std::printf("ratio of medians to the floor: host %.1f, in program %.1f\n",
                    g_roundTrip.median(InHost) / bare.median(0), g_roundTrip.median(InProgram) / bare.median(0));
    }
    if (!g_extraction.times[InHost].empty())
        std::printf("ExtrairLogs, %d lines: in the program %.0f ms, in the host %.0f ms: %.2fx\n", kLines,
                    g_extraction.mean(InProgram), g_extraction.mean(InHost),
                    g_extraction.mean(InHost) / g_extraction.mean(InProgram));
    Log::instance()->shutdown();
    return 0;
}
