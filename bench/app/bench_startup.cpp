// Program start to first frame shown, and memory once idle: the whole program against a minimal
// Qt Quick Controls 2 Material window, both measured in this run, in turn, under one X server and
// the software renderer. Run without a display, it starts itself again under xvfb-run.
//
//   bench_startup [runs]              the comparison (default 10 runs of each)
//   bench_startup --child app|minimal one start, measured (what the comparison runs)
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

// kB of a "Key:   123 kB" line of a /proc file of this process.
long procKb(const char* file, const char* key)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

qint64 g_startNs = 0;
bool g_seen = false;

// Watches every window the process shows; the first frame swapped ends the start-up. Written to
// stdout directly: the program's own log takes every Qt message.
class FirstFrame : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window && !window->property("benchWatched").toBool()) {
            window->setProperty("benchWatched", true);
            connect(window, &QQuickWindow::frameSwapped, this, &FirstFrame::onFrame, Qt::DirectConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void onFrame()
    {
        if (g_seen)
            return;
        g_seen = true;
        const double ms = double(monotonicNs() - g_startNs) / 1e6;
        QTimer::singleShot(kIdleMs, qApp, [ms] {
            std::printf("first_frame_ms=%.1f pss_kb=%ld rss_kb=%ld\n", ms, procKb("/proc/self/smaps_rollup", "Pss:"),
                        procKb("/proc/self/status", "VmRSS:"));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
};

void hookFirstFrame()
{
    if (qEnvironmentVariableIsEmpty("ORVO_BENCH_T0"))
        return;
    g_startNs = qEnvironmentVariable("ORVO_BENCH_T0").toLongLong();
    qApp->installEventFilter(new FirstFrame(qApp));
}
Q_COREAPP_STARTUP_FUNCTION(hookFirstFrame)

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
    return app.exec();
}

struct Sample
{
    double ms = 0;
    long pssKb = 0;
    long rssKb = 0;
};

bool runOnce(const QString& kind, const QProcessEnvironment& environment, Sample& sample)
{
    QProcess child;
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("ORVO_BENCH_T0"), QString::number(monotonicNs()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf("first_frame_ms=");
    if (at < 0)
        return false;
    return std::sscanf(out.constData() + at, "first_frame_ms=%lf pss_kb=%ld rss_kb=%ld", &sample.ms, &sample.pssKb,
                       &sample.rssKb) == 3;
}

// Another copy of the program (a test, a technician) may hold the single-instance guard a moment.
bool runChild(const QString& kind, const QProcessEnvironment& environment, Sample& sample)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (runOnce(kind, environment, sample))
            return true;
    return false;
}

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T() : values[values.size() / 2];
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

    std::vector<double> appMs, minimalMs, ratios;
    std::vector<long> appPss, minimalPss, appRss, minimalRss;
    // One warm-up each fills the file cache for both.
    Sample warm;
    runChild(QStringLiteral("minimal"), env, warm);
    runChild(QStringLiteral("app"), env, warm);
    for (int i = 0; i < runs; ++i) {
        Sample minimal, full;
        if (!runChild(QStringLiteral("minimal"), env, minimal) || !runChild(QStringLiteral("app"), env, full)) {
            std::fprintf(stderr, "bench_startup: a run gave no figures\n");
            return 1;
        }
        minimalMs.push_back(minimal.ms);
        appMs.push_back(full.ms);
        ratios.push_back(full.ms / minimal.ms);
        minimalPss.push_back(minimal.pssKb);
        appPss.push_back(full.pssKb);
        minimalRss.push_back(minimal.rssKb);
        appRss.push_back(full.rssKb);
    }
    std::printf("start to first frame, median of %d: program %.0f ms, minimal window %.0f ms, ratio %.2f "
                "(median of pairs %.2f, range %.2f-%.2f)\n",
                runs, median(appMs), median(minimalMs), median(appMs) / median(minimalMs), median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("idle memory %d s after the first frame, median: PSS program %.1f MB, minimal %.1f MB, ratio %.2f; "
                "RSS program %.1f MB, minimal %.1f MB, ratio %.2f\n",
                kIdleMs / 1000, median(appPss) / 1024.0, median(minimalPss) / 1024.0,
                double(median(appPss)) / double(median(minimalPss)), median(appRss) / 1024.0,
                median(minimalRss) / 1024.0, double(median(appRss)) / double(median(minimalRss)));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "minimal") == 0)
            return runMinimal(argc, argv);
        return runApplication(argc, argv);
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
