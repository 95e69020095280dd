#include "app/firstframereport.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {
double clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The process's start, in milliseconds of the boot-time clock: field 22 of /proc/self/stat.
double processStartMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold blanks; the fields are counted from after its closing bracket.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const double ticks = fields.value(19).toDouble(&ok);
    const long perSecond = sysconf(_SC_CLK_TCK);
    return ok && perSecond > 0 ? ticks * 1000.0 / double(perSecond) : -1;
}

// Shared libraries mapped into the process (the program's own plugins among them).
int mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> paths;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        if (at >= 0 && line.contains(".so"))
            paths.insert(line.mid(at));
    }
    return paths.size();
}
} // namespace

FirstFrameReport::FirstFrameReport(QQuickWindow* window, int idleMs) : QObject(window), m_idleMs(idleMs)
{
    connect(window, &QQuickWindow::frameSwapped, this, &FirstFrameReport::onFrame, Qt::DirectConnection);
}

void FirstFrameReport::watch(QQuickWindow* window)
{
    bool ok = false;
    const int idleMs = qEnvironmentVariableIntValue("ORVO_REPORT_FIRST_FRAME", &ok);
    if (!window || !ok || idleMs < 0)
        return;
    new FirstFrameReport(window, idleMs);
}

double FirstFrameReport::sinceStart()
{
    bool ok = false;
    const qint64 t0 = qEnvironmentVariable("ORVO_REPORT_T0").toLongLong(&ok);
    if (ok && t0 > 0)
        return clockMs(CLOCK_MONOTONIC) - double(t0) / 1e6;
    const double start = processStartMs();
    return start < 0 ? -1 : clockMs(CLOCK_BOOTTIME) - start;
}

long FirstFrameReport::procKb(const char* file, const char* key)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void FirstFrameReport::onFrame()
{
    // Swapped on the render thread, where there is one; the rest happens on the object's thread.
    if (m_seen.exchange(true))
        return;
    // Written straight to the standard error: the program's log takes every Qt message.
    std::fprintf(stderr, "first_frame_ms=%.1f\n", sinceStart());
    std::fflush(stderr);
    QMetaObject::invokeMethod(
        this,
        [this]() {
            QTimer::singleShot(m_idleMs, this, []() {
                std::fprintf(stderr, "idle_pss_kb=%ld idle_rss_kb=%ld idle_libraries=%d\n",
                             procKb("/proc/self/smaps_rollup", "Pss:"), procKb("/proc/self/status", "VmRSS:"),
                             mappedLibraries());
                std::fflush(stderr);
                QCoreApplication::quit();
            });
        },
        Qt::QueuedConnection);
}
