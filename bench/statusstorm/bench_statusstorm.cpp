// A hostile operational-status answer of 64 MB, through the module control to the page's JSON.parse
// on the GUI thread: peak memory above idle and the longest GUI-thread gap, beside the floor of an
// ordinary 58-field answer measured the same way in the same run; the driver in its host process
// and inside the program.
#include "fiscal/driverhostclient.h"
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"
#include "orvotest.h"
#include "peakmemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {
// One request's results: peakMb is MB above the resident size when sampling began, gapMs the
// longest interval between ticks of a 1 ms timer, totalMs the time from the clock's start to the
// loop's end, rows the length of the parsed value.
struct Figures
{
    double peakMb = 0;
    double gapMs = 0;
    double totalMs = 0;
    int rows = 0;
};

// One request as a page makes it: sent, received, parsed on the GUI thread.
// A status page parses rows; the other pages split the answer at "|".
Figures measure(OrvoTest::Simulator& simulator, const QByteArray& answer, bool status)
{
    // The scripted function must match the code sent further down. A status request calls
    // ConsultarStatusOperacionalMFE; any other request calls BloquearSAT.
    simulator.setNextAnswer(status ? QStringLiteral("ConsultarStatusOperacionalMFE") : QStringLiteral("BloquearSAT"),
                            answer);
    QThread::msleep(200);
    // The answer is already built when the idle size is taken, so its bytes do not count in the
    // peak.
    Bench::PeakMemory memory;

    Figures figures;
    QJSEngine engine;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // Each tick keeps the largest interval since the previous tick. A JSON.parse that holds the
    // thread 300 ms between ticks at 5 and 305 yields a gap of 300. The first interval counts from
    // the clock's start, since lastTick starts at 0.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        figures.gapMs = std::max(figures.gapMs, double(now - lastTick));
        lastTick = now;
    });
    ticker.start();
    FiscalModule module;
    QEventLoop loop;
    QObject::connect(&module, &FiscalModule::received, [&](const QJsonObject& obj) {
        QJSValue parse = status
                             ? engine.globalObject().property(QStringLiteral("JSON")).property(QStringLiteral("parse"))
                             : engine.evaluate(QStringLiteral("(function (text) { return text.split('|'); })"));
        const QJSValue rows = parse.call({obj.value(QStringLiteral("payload")).toString()});
        figures.rows = rows.property(QStringLiteral("length")).toInt();
        // The loop runs 20 ms more so the tick that follows a blocking parse still fires and
        // records its gap. Quitting at once would drop it.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
    });
    module.sendMessage(status ? FiscalCode::CONSULTA_STATUS_OP_MFE : FiscalCode::BLOQUEAR_SAT,
                       QStringLiteral("00000000"));
    loop.exec();
    // Includes the 20 ms tail, so totalMs is never zero once the loop has run.
    figures.totalMs = clock.elapsed();
    ticker.stop();
    // Stopped only after the loop, so the peak covers sending, receiving and parsing.
    figures.peakMb = memory.stop();
    return figures;
}

QByteArray ordinaryAnswer()
{
    QByteArray answer = "000001|10000|Resposta com Sucesso|||900004019|DHCP|192.168.0.120|00:1A:2B:3C:4D:5E|"
                        "255.255.255.0|192.168.0.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO|2 GB|120 MB|20190315143000|"
                        "01.00.00|00.07|CFe1|CFe2|CFe3|20190315143000|20190315143000|20190101|20231231|0";
    // The fixed text has 28 fields. This appends 28 to 57, thirty more, for 58 in all.
    for (int i = 28; i < 58; ++i)
        answer += "|" + QByteArray::number(i);
    return answer;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    OrvoTest::isolate(dir.path());
    qputenv("ORVO_DRIVER_HOST", ORVO_DRIVER_HOST_PATH);
    OrvoTest::startLog();
    OrvoTest::Simulator simulator;
    if (!simulator.load()) {
        std::fprintf(stderr, "no substitute driver: %s\n", qPrintable(simulator.errorString()));
        return 1;
    }
    // Each measurement builds its own FiscalModule, so the driver chosen through this temporary
    // must outlive it.
    FiscalModule().setDll(QStringLiteral(ORVO_SIMULATOR_PATH));

    // 64 × 1024 × 1024 = 67,108,864 bytes.
    const int size = 64 * 1024 * 1024;
    const struct
    {
        const char* name;
        QByteArray answer;
        bool status;
    } cases[] = {
        {"ordinary 58 fields (floor)", ordinaryAnswer(), true},
        {"64 MB of empty fields", QByteArray(size, '|'), true},
        {"64 MB in one field", "000001|10000|" + QByteArray(size, 'x'), true},
        {"block, 64 MB (not status)", "000001|16000|" + QByteArray(size, 'x'), false},
    };
    for (const bool host : {true, false}) {
        DriverHostClient::setMode(host ? DriverHostClient::Mode::Host : DriverHostClient::Mode::InProcess);
        // A new floor for each mode. It is filled by the first case, the ordinary answer.
        Figures floor;
        for (const auto& c : cases) {
            const Figures f = measure(simulator, c.answer, c.status);
            // totalMs is at least 20 ms after any measurement, so only the first case sets the
            // floor.
            if (floor.totalMs == 0)
                floor = f;
            std::printf("%-8s %-28s rows %5d  total %7.1f ms  longest GUI gap %6.1f ms (floor %.1f)  "
                        "peak above idle %6.1f MB\n",
                        host ? "host" : "program", c.name, f.rows, f.totalMs, f.gapMs, floor.gapMs, f.peakMb);
        }
    }
    // Work still queued on the module's pool gets up to 10 s to finish before the log shuts down.
    FiscalModule::pool()->waitForDone(10000);
    Log::instance()->shutdown();
    return 0;
}
