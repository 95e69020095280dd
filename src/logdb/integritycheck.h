#ifndef INTEGRITYCHECK_H
#define INTEGRITYCHECK_H

#include <QObject>
#include <QString>

// Damage in the program's database file. A start must not wait for SQLite to read every page of
// a large file, so it reads only the header and the schema (a file that is not a database, or
// whose first pages are broken, is moved aside before anything opens it); SQLite's full check
// then runs in the background on a connection of its own. Damage it finds is written down beside
// the file, and the next start moves the file aside: while the program runs, its writers hold the
// file open and keep appending to it. Quitting never waits for that check: it is interrupted, and
// an interrupted check acts on nothing.
class IntegrityCheck : public QObject
{
    Q_OBJECT
public:
    enum Verdict
    {
        Sound,
        Damaged,
        // Not known: the file could not be read (busy, locked, missing rights), or the check was
        // stopped.
        Unknown
    };
    Q_ENUM(Verdict)

    // The header and the schema: what a start can afford.
    static Verdict quick(const QString& path, QString* reason = nullptr);
    // SQLite's check of every page, on a connection of its own; may take seconds on a large file.
    static Verdict full(const QString& path, QString* reason = nullptr);

    // Once per file and process, before the file's first connection: moves aside a file that the
    // quick check, or a full check of an earlier run, found damaged, then starts the full check
    // in the background when that is switched on. Nothing is done for a file that does not exist
    // yet.
    static void atStart(const QString& path);
    // The window's program switches the full check on; a short command-line run, which would end
    // waiting for it, and the tests leave it off.
    static void setFullCheckInBackground(bool on);
    // Interrupts the background checks still running and waits for them to end. Runs by itself
    // when the application object goes.
    static void stopAll();
    // Waits until the background checks have ended; false when `ms` ran out first.
    static bool waitForAll(int ms);

    // Where a full check leaves the reason for the next start.
    static QString markerPath(const QString& path);
    // Moves the file and its journal files aside under a time-stamped name and says so.
    static bool moveAside(const QString& path, const QString& reason);
    // Forgets which files were looked at in this process, so tests can start again.
    static void forgetChecked();
};

#endif // INTEGRITYCHECK_H
