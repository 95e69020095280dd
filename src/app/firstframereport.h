#ifndef FIRSTFRAMEREPORT_H
#define FIRSTFRAMEREPORT_H

#include <QObject>

#include <atomic>

class QQuickWindow;

// For timing the program from outside: with ORVO_REPORT_FIRST_FRAME set to a number of
// milliseconds, the time from the process start to the window's first frame is written to the
// standard error as "first_frame_ms=…"; that many milliseconds later the memory in use follows
// as "idle_pss_kb=… idle_rss_kb=… idle_libraries=…" and the program ends as by "Sair". The start is the process's
// own start time, or ORVO_REPORT_T0 (CLOCK_MONOTONIC nanoseconds) when the caller took it.
// Without the variable nothing is watched.
class FirstFrameReport : public QObject
{
    Q_OBJECT
public:
    // Watches `window` when the environment asks for it; the report is owned by the window.
    static void watch(QQuickWindow* window);

    // Milliseconds since the process (or the caller's clock) started.
    static double sinceStart();
    // A "Key:   123 kB" figure of a /proc file of this process, in kB; -1 when not readable.
    static long procKb(const char* file, const char* key);

private:
    FirstFrameReport(QQuickWindow* window, int idleMs);
    void onFrame();

    int m_idleMs = 0;
    std::atomic<bool> m_seen{false};
};

#endif // FIRSTFRAMEREPORT_H
