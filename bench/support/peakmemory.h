#ifndef PEAKMEMORY_H
#define PEAKMEMORY_H

// The memory a benchmark uses: the process's resident size now, and its peak while a piece of
// work runs, sampled every half millisecond on a thread of its own.

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace Bench {

inline long residentKb()
{
    // procfs files report no size, so read them as a stream.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    long kb = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1)
            break;
    }
    std::fclose(status);
    return kb;
}

class PeakMemory
{
public:
    PeakMemory() : m_idleKb(residentKb()), m_peakKb(m_idleKb)
    {
        m_sampler.reset(QThread::create([this] {
            while (m_sampling) {
                m_peakKb = std::max(m_peakKb.load(), residentKb());
                QThread::usleep(500);
            }
        }));
        m_sampler->start();
    }
    ~PeakMemory() { stop(); }

    // Stops sampling; the peak above the size when sampling began, in megabytes.
    double stop()
    {
        if (m_sampling) {
            m_sampling = false;
            m_sampler->wait();
        }
        return (m_peakKb - m_idleKb) / 1024.0;
    }

private:
    long m_idleKb;
    std::atomic<long> m_peakKb;
    std::atomic<bool> m_sampling{true};
    std::unique_ptr<QThread> m_sampler;
};

} // namespace Bench

#endif // PEAKMEMORY_H
