/*
 * Checks how InstallationId::ensure picks the installation identifier. With none anywhere, it
 * makes a 32-digit lowercase hex identifier and keeps it in the user's native settings, leaving
 * the package file and the system folder untouched. With one already in the package file or in the
 * system-scope settings, it returns that one as it is and writes nothing into the user's config.
 * init gives every case a fresh isolated profile and points ORVO_INSTALLATION_ID_FILE into it, so
 * no case sees another's files.
 */
#include "app/installationid.h"
#include "process/identity.h"
#include "profile.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <memory>

class TestInstallationId : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Identity::apply();
        m_profile = std::make_unique<OrvoTest::Profile>();
        QVERIFY(m_profile->isValid());
        m_profile->isolate();
        QVERIFY(QDir().mkpath(m_profile->filePath(QStringLiteral("package"))));
        // Set for every case because each profile has a new path; only the folder is made, not the
        // file, so a case starts with no package identifier unless it writes one.
        qputenv("ORVO_INSTALLATION_ID_FILE", machineFile().toLocal8Bit());
    }

    // A copy built from source: made once, kept in the user's settings, nothing machine-wide.
    void madeOnceInTheUsersSettings()
    {
        const QString id = InstallationId::ensure();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch(), qPrintable(id));
        // A second call must return the same value and not make a new one.
        QCOMPARE(InstallationId::ensure(), id);
        QCOMPARE(
            QSettings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(), Identity::application())
                .value(QStringLiteral("UUID/UUID"))
                .toString(),
            id);
        QVERIFY(!QFile::exists(machineFile()));
        QCOMPARE(QDir(m_profile->filePath(QStringLiteral("system"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The package's identifier, and the one an older version left machine-wide, are read as
    // they are; the user's settings are not touched.
    void machineIdentifierIsRead_data()
    {
        QTest::addColumn<bool>("fromPackage");
        QTest::newRow("package") << true;
        QTest::newRow("older version") << false;
    }

    void machineIdentifierIsRead()
    {
        QFETCH(bool, fromPackage);
        const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
        if (fromPackage) {
            QFile file(machineFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written in INI layout with a UUID group, so the key is the same UUID/UUID the
            // settings cases read and write.
            file.write("[UUID]\nUUID=" + id.toLatin1() + "\n");
        } else {
            QSettings(QSettings::NativeFormat, QSettings::SystemScope, Identity::organization(),
                      Identity::application())
                .setValue(QStringLiteral("UUID/UUID"), id);
        }
        QCOMPARE(InstallationId::ensure(), id);
        // The user's config folder must stay empty: an identifier found machine-wide is returned
        // without being copied into the user's settings.
        QCOMPARE(QDir(m_profile->configPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

private:
    QString machineFile() const { return m_profile->filePath(QStringLiteral("package/installation-id.conf")); }

    std::unique_ptr<OrvoTest::Profile> m_profile;
};

QTEST_GUILESS_MAIN(TestInstallationId)
#include "tst_installationid.moc"
