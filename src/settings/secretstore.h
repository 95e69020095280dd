#ifndef SECRETSTORE_H
#define SECRETSTORE_H

#include <QString>

#include <functional>

class QSettings;

// The activation codes and passwords, kept in the desktop's keyring (Secret Service on Linux,
// Credential Manager on Windows) where there is one, instead of enciphered beside their key in
// the settings file. Without a keyring, or when it is locked or fails, they stay enciphered in
// the file as before, and a file written by an older version still reads.
//
// Each secret is named after the settings file, group and key it used to have, so two profiles
// (the demo and the real one) never share an entry. A value still in the file is the newest one
// (an older version wrote it, or the keyring failed when it was saved): it is read from there and
// moved to the keyring, and leaves the file only once the keyring has it.
//
// Keyring calls run on a thread of their own; a caller waits for the answer at most `kCallLimitMs`.
// A keyring that does not answer in time is left alone for the rest of the run.
//
// The keyring's libraries and its session connection cost a window's start time and memory, so the
// program asks for the keyring only once a secret needs it (`openOnFirstUse`), and its start reads
// the secrets it shows first without waiting for the keyring (`holdReads`), then again on a worker
// thread once the window is up.
class SecretStore
{
public:
    static const int kCallLimitMs = 2000;

    // Starts using the keyring when the desktop has one that answers; logs which it is to be.
    // Without a call to open (tests, tools), or with ORVO_KEYRING=off in the environment, the
    // secrets stay in the settings files.
    static bool open();
    // Like open, but the keyring is first asked when a secret needs it: one the file holds (to be
    // moved), one the file marks as kept in the keyring, or one being saved. Until then nothing of
    // the keyring is loaded. Without a keyring the secrets stay in the files, as with open.
    static void openOnFirstUse();
    // Back to the settings files for whatever is saved from now on.
    static void close();
    static bool isOpen();

    // The secret under `key` in the current group of `settings`. `fromFile` reads the file's own
    // (enciphered) value; it also gives the default when neither the file nor the keyring has one.
    static QString read(QSettings& settings, const QString& key, const std::function<QString()>& fromFile);
    // Keeps the secret in the keyring, and then removes the file's copy; without a keyring, or
    // when it fails, `toFile` writes it into `settings` as before.
    static void save(QSettings& settings, const QString& key, const QString& value,
                     const std::function<void()>& toFile);

    // Whether a secret the keyring holds could not be read this run (no session, locked keyring).
    static bool hasUnreadSecrets();

    // While reads are held, a secret that needs the keyring is not asked for: its read gives the
    // file's value (the stand-in) at once and the secret counts as held. Saving a held secret's
    // stand-in back changes nothing, so the keyring's value is never replaced by it.
    static void holdReads();
    // Ends the hold; true when a secret was held and is to be read again.
    static bool releaseReads();

    // What the keyring's entry of a secret is called: its service and its name.
    static QString serviceOf(const QSettings& settings);
    static QString nameOf(const QSettings& settings, const QString& key);
    // The key beside the secret's place in the file that says the keyring holds it.
    static QString markerOf(const QString& key);
};

#endif // SECRETSTORE_H
