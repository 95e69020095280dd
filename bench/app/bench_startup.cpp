// Program start to first frame shown, and memory once idle: the whole program against a minimal
// Qt Quick Controls 2 Material window, both measured in this run, in turn, under one X server and
// the software renderer. Run without a display, it starts itself again under xvfb-run.
//
//   bench_startup [runs]              the comparison (default 10 runs of each)
//   bench_startup --child app|minimal one start, measured (what the comparison runs)
#include "app/firstframereport.h"
#include "app/startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {
const int kIdleMs = 3000;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int runMinimal(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick 2.12\n"
                    "import QtQuick.Window 2.12\n"
                    "import QtQuick.Controls 2.12\n"
                    "ApplicationWindow { visible: true; width: Screen.width; height: Screen.height }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    // Timed by the same report as the program's window.
    FirstFrameReport::watch(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
    return app.exec();
}

struct Sample
{
    double ms = 0;
    long pssKb = 0;
    long rssKb = 0;
    int libraries = 0;
};

bool runOnce(const QString& kind, const QProcessEnvironment& environment, Sample& sample)
{
    QProcess child;
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("ORVO_REPORT_FIRST_FRAME"), QString::number(kIdleMs));
    env.insert(QStringLiteral("ORVO_REPORT_T0"), QString::number(monotonicNs()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    const QByteArray out = child.readAllStandardError();
    const int frame = out.indexOf("first_frame_ms=");
    const int idle = out.indexOf("idle_pss_kb=");
    if (frame < 0 || idle < 0)
        return false;
    return std::sscanf(out.constData() + frame, "first_frame_ms=%lf", &sample.ms) == 1 &&
           std::sscanf(out.constData() + idle, "idle_pss_kb=%ld idle_rss_kb=%ld idle_libraries=%d", &sample.pssKb,
                       &sample.rssKb, &sample.libraries) == 3;
}

// Another copy of the program (a test, a technician) may hold the single-instance guard a moment.
bool runChild(const QString& kind, const QProcessEnvironment& environment, Sample& sample)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (runOnce(kind, environment, sample))
            return true;
    return false;
}

void row(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-34s %9.2f %9.2f %9.2f\n", what, values.front(), values[values.size() / 2], values.back());
}

int compare(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    QTemporaryDir sandbox;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "TMPDIR", "ORVO_SIM_STATE_DIR"})
        env.insert(QString::fromLatin1(folder), sandbox.filePath(QString::fromLatin1(folder).toLower()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

    std::vector<double> appMs, minimalMs, msRatios, appPss, minimalPss, pssRatios, appRss, minimalRss, rssRatios,
        appLibs, minimalLibs;
    // One warm-up each fills the file cache for both.
    Sample warm;
    runChild(QStringLiteral("minimal"), env, warm);
    runChild(QStringLiteral("app"), env, warm);
    for (int i = 0; i < runs; ++i) {
        // The order turns each pair, so neither always runs on a cache the other just warmed.
        Sample minimal, full;
        const bool minimalFirst = i % 2 == 0;
        if (!runChild(minimalFirst ? QStringLiteral("minimal") : QStringLiteral("app"), env,
                      minimalFirst ? minimal : full) ||
            !runChild(minimalFirst ? QStringLiteral("app") : QStringLiteral("minimal"), env,
                      minimalFirst ? full : minimal)) {
            std::fprintf(stderr, "bench_startup: a run gave no figures\n");
            return 1;
        }
        minimalMs.push_back(minimal.ms);
        appMs.push_back(full.ms);
        msRatios.push_back(full.ms / minimal.ms);
        minimalPss.push_back(minimal.pssKb / 1024.0);
        appPss.push_back(full.pssKb / 1024.0);
        pssRatios.push_back(double(full.pssKb) / double(minimal.pssKb));
        minimalRss.push_back(minimal.rssKb / 1024.0);
        appRss.push_back(full.rssKb / 1024.0);
        rssRatios.push_back(double(full.rssKb) / double(minimal.rssKb));
        minimalLibs.push_back(minimal.libraries);
        appLibs.push_back(full.libraries);
    }
    std::printf("%d pairs, idle figures %d s after the first frame; min / median / max\n", runs, kIdleMs / 1000);
    row("first frame, program (ms)", appMs);
    row("first frame, minimal window (ms)", minimalMs);
    row("first frame ratio, pair by pair", msRatios);
    row("idle RSS, program (MB)", appRss);
    row("idle RSS, minimal window (MB)", minimalRss);
    row("idle RSS ratio, pair by pair", rssRatios);
    row("idle PSS, program (MB)", appPss);
    row("idle PSS, minimal window (MB)", minimalPss);
    row("idle PSS ratio, pair by pair", pssRatios);
    row("libraries mapped, program", appLibs);
    row("libraries mapped, minimal window", minimalLibs);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "minimal") == 0)
            return runMinimal(argc, argv);
        // The program is started as a technician starts it: without options.
        return runApplication(1, argv);
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Both kinds of window need one X server; the software renderer keeps GPUs out of it.
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1366x768x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("bench_startup: xvfb-run");
        return 1;
    }
    return compare(argc, argv);
}
