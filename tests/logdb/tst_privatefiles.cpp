#include "logdb/dbmanager.h"
#include "logdb/privatefiles.h"
#include "logdb/log.h"
#include "profile.h"

#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

#include <sys/stat.h>

namespace {
int mode(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

void touch(const QString& path, QFileDevice::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[GROUP_SETTINGS]\n");
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

const QFileDevice::Permissions kOpen =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions kOpenFolder =
    kOpen | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
} // namespace

// The settings and the database are their owner's alone: new ones are made so, and the ones an
// earlier version left readable by everyone are closed at start.
class TestPrivateFiles : public QObject
{
    Q_OBJECT

private:
    OrvoTest::Profile m_profile;

private slots:
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        m_profile.isolate();
    }

    void settingsClosedAndLeftoversCleared()
    {
        const QString folder = m_profile.configPath(QStringLiteral("NB-ORBITAL"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, kOpenFolder));
        const QString zev = folder + QStringLiteral("/zev.conf");
        touch(zev, kOpen);
        // What a save killed half-way leaves: its lock (its holder gone) and its unfinished copy.
        touch(zev + QStringLiteral(".lock"), kOpen);
        QFile lock(zev + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("999999999\nativador-orvo\n" + QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();
        const QString copy = zev + QStringLiteral(".aB3dE9");
        touch(copy, kOpen);
        QFile old(copy);
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        old.close();
        // A copy being written right now by another program is left alone.
        const QString fresh = zev + QStringLiteral(".Fr3sh1");
        touch(fresh, kOpen);

        PrivateFiles::secureSettings();

        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(zev), 0600);
        QCOMPARE(mode(folder + QStringLiteral("/Ativador Orvo.conf")), 0600); // made before anything writes it
        QVERIFY(!QFile::exists(zev + QStringLiteral(".lock")));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(QFile::exists(fresh));

        // Later saves keep the mode.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NB-ORBITAL"),
                           QStringLiteral("zev"));
        settings.setValue(QStringLiteral("GROUP_SETTINGS/SERIAL_NUMBER"), QStringLiteral("900004019-19"));
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(mode(zev), 0600);
    }

    void databaseIsPrivate()
    {
        const QString folder = m_profile.databaseFolder();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, kOpenFolder));
        touch(folder + QStringLiteral("/old.db-wal"), kOpen);
        {
            DbManager db(folder, QStringLiteral("zev_db.db"));
            Log::createMessageTable(db);
            Log::writeMessage(db, QStringLiteral("INFO"), QStringLiteral("f"), QStringLiteral("um registro"), 0);
            db.commitPending();
            QCOMPARE(mode(folder), 0700);
            QCOMPARE(mode(db.databasePath()), 0600);
            if (QFile::exists(db.databasePath() + QStringLiteral("-wal")))
                QCOMPARE(mode(db.databasePath() + QStringLiteral("-wal")), 0600);
            db.releaseThreadResources();
        }
        // A file an earlier version made readable by everyone is closed when it is opened again.
        QVERIFY(QFile::setPermissions(folder + QStringLiteral("/zev_db.db"), kOpen));
        DbManager again(folder, QStringLiteral("zev_db.db"));
        QCOMPARE(mode(folder + QStringLiteral("/zev_db.db")), 0600);
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
