#ifndef PRIVATEFILES_H
#define PRIVATEFILES_H

#include <QString>
#include <QStringList>

// The program's own files hold activation codes, passwords and a shop's records: only their
// owner may read them. Files are made readable and writable by the owner alone (0600) and folders
// usable by the owner alone (0700), when they are created and, for files an earlier version left
// open to everyone, at start. Nothing is done where the system has no such modes (Windows).
class PrivateFiles
{
public:
    // `folder` (made when missing) becomes 0700, and each file of `files` in it that exists becomes
    // 0600. `created`, when not empty, is created empty with that mode if it does not exist yet, so
    // that whatever writes it later (SQLite, QSettings) keeps the mode.
    static void secure(const QString& folder, const QString& created, const QStringList& files = QStringList());

    // The settings files of the program (organization "NB-ORBITAL": "zev" and the application's
    // own), their folder, and whatever an interrupted save left beside them: a lock file nobody
    // holds and temporary copies older than a minute are removed.
    static void secureSettings();
};

#endif // PRIVATEFILES_H
