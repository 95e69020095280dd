#ifndef SESSIONCOUNTER_H
#define SESSIONCOUNTER_H

#include <QMutex>
#include <QString>

// Hands out the session numbers of driver requests: 1, 2, ..., 999999, 1, ... shared by every
// request of the process, and never the same twice in a row of runs, also after a crash or a
// kill at any moment.
//
// The settings hold the last number that may have been handed out. Rather than write it for
// every request (a synced rewrite of the settings file, twice the disk's sync latency), a block
// of numbers is reserved with one durable write and handed out from memory; a run that ends in
// order writes back the last number it really used, so the next run goes on from there. A run
// that is killed leaves the rest of its block unused. A number whose reservation could not be
// written is never handed out.
class SessionCounter
{
public:
    static constexpr uint kLast = 999999;

    // The process's counter, on the application's settings.
    static SessionCounter* instance();

    explicit SessionCounter(int blockSize = 1000);

    // The next number, 1..999999; 0 when it could not be reserved, with the reason in `error`
    // (in words for the technician).
    uint next(QString* error = nullptr);

    // Writes back the last number handed out, when no other process has reserved numbers since,
    // and forgets the block.
    void release();
    // Forgets the block without writing anything: the next number is read from the settings
    // again, as after a restart.
    void reload();

    static QString format(uint number);

private:
    bool reserve(QString* error);

    QMutex m_mutex;
    const int m_blockSize;
    uint m_last = 0;     // the last number handed out
    uint m_reserved = 0; // the last number of the reserved block; 0: none reserved
    int m_left = 0;      // numbers of the block not handed out yet
};

#endif // SESSIONCOUNTER_H
