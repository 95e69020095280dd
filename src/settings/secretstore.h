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
class SecretStore
{
public:
    static const int kCallLimitMs = 2000;

    // Starts using the keyring when the desktop has one that answers; logs which it is to be.
    // Without a call to open (tests, tools), or with ORVO_KEYRING=off in the environment, the
    // secrets stay in the settings files.
    static bool open();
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

    // What the keyring's entry of a secret is called: its service and its name.
    static QString serviceOf(const QSettings& settings);
    static QString nameOf(const QSettings& settings, const QString& key);
    // The key beside the secret's place in the file that says the keyring holds it.
    static QString markerOf(const QString& key);
};

#endif // SECRETSTORE_H
