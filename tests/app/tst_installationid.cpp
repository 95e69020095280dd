#include "app/installationid.h"
#include "process/identity.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestInstallationId : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Identity::apply();
        QVERIFY(m_system.isValid() && m_user.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_system.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_user.path());
    }

    void writtenInMachineScopeOnce()
    {
        const QString id = InstallationId::ensure();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch());
        QCOMPARE(InstallationId::ensure(), id);
        QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, Identity::organization(),
                          Identity::application());
        QCOMPARE(machine.value(QStringLiteral("UUID/UUID")).toString(), id);
    }

    // Without rights on the machine-wide settings the user's own keep the identifier.
    void fallsBackToUserScope()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("/dev/null/orvo"));
        const QString id = InstallationId::ensure();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch());
        QCOMPARE(InstallationId::ensure(), id);
        QSettings user(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                       Identity::application());
        QCOMPARE(user.value(QStringLiteral("UUID/UUID")).toString(), id);
    }

private:
    QTemporaryDir m_system;
    QTemporaryDir m_user;
};

QTEST_GUILESS_MAIN(TestInstallationId)
#include "tst_installationid.moc"
