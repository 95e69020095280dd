#ifndef PROFILE_H
#define PROFILE_H

#include <QString>
#include <QTemporaryDir>

namespace OrvoTest {

// A test program's own profile in a new temporary folder, gone with it: the settings store, the
// data folder (the database among it) and the substitute module's state, so that no test reads
// or writes the user's.
class Profile
{
public:
    Profile() = default;
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // Points this process (and the programs it starts) at the profile.
    void isolate() const;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // The data folder, and `name` in it.
    QString dataPath(const QString& name = QString()) const;
    // The settings store's folder, and `name` in it.
    QString configPath(const QString& name = QString()) const;
    // The folder of the program's database.
    QString databaseFolder() const;

private:
    QTemporaryDir m_dir;
};

} // namespace OrvoTest

#endif // PROFILE_H
