/*
 * Runs the demo profile writer as a child process on a sandbox profile and checks the settings it
 * leaves behind. run points the child's XDG folders at the profile. The test then reads them back
 * through Register and QSettings in this process, which relies on isolate() using that same
 * profile. Slots run in declaration order: keepsEditsOnNextRun starts from the profile that
 * writesReadyModule filled, and refusesMissingArgument needs no earlier state.
 */
#include "settings/register.h"
#include "profile.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

// Runs the demo profile writer the way the demo script does, on a temporary profile.
class TestDemoProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesReadyModule();
    void keepsEditsOnNextRun();
    void refusesMissingArgument();

private:
    int run(const QStringList& arguments);
    QString networkFile() const { return m_profile.configPath(QStringLiteral("NB-ORBITAL/Ativador Orvo.conf")); }

    OrvoTest::Profile m_profile;
};

void TestDemoProfile::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
}

int TestDemoProfile::run(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_profile.configPath());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.dataPath());
    // Moves the system-wide config search inside the sandbox too, so files outside it cannot
    // supply fallback values.
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_profile.filePath(QStringLiteral("xdg")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVO_DEMO_PROFILE), arguments);
    // Waits up to 20 s. A child that hangs or crashes yields -1, which no expected exit code
    // equals.
    if (!process.waitForFinished(20000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestDemoProfile::writesReadyModule()
{
    QCOMPARE(run({QStringLiteral(ORVO_SIMULATOR_PATH)}), 0);
    QCOMPARE(Register::readSerialNumber(), QStringLiteral("900004019-19"));
    QCOMPARE(Register::readDllPath(), QStringLiteral(ORVO_SIMULATOR_PATH));
    QCOMPARE(Register::readManufactorer(), QStringLiteral("NB-ORBITAL"));
    // Only the length is checked here: at least 8 characters.
    QVERIFY(Register::readActivationCode().size() >= 8);
    QCOMPARE(Register::readCnpjCompany(), QStringLiteral("61099008000141"));
    QCOMPARE(Register::readCnpjSH(), QStringLiteral("16716114000172"));
    QCOMPARE(Register::readCertType(), QStringLiteral("1 - AC-SAT"));
    QCOMPARE(Register::readUfFed(), QStringLiteral("35 - SP - SÃO PAULO"));
    // The log folder must exist and lie inside the sandbox profile.
    QVERIFY(QDir(Register::readLogDllPath()).exists());
    QVERIFY(Register::readLogDllPath().startsWith(m_profile.path()));

    QSettings network(networkFile(), QSettings::IniFormat);
    QCOMPARE(network.value(QStringLiteral("GROUP_NETWORK/LAN_ENABLE")).toString(), QStringLiteral("true"));
    QCOMPARE(network.value(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_TYPE")).toString(),
             QStringLiteral("DHCP"));
    QCOMPARE(network.value(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_LAN/PRIORITY")).toInt(), 1);
}

void TestDemoProfile::keepsEditsOnNextRun()
{
    // These edits follow the first run. The second run must leave them in place, while the serial
    // number written by the first run stays.
    Register::saveManufactorer(QStringLiteral("Tanca"));
    Register::saveUfFed(QStringLiteral("23 - CE - CEARÁ"));
    Register::saveDllPath(QStringLiteral("/opt/outro/libsat.so"));
    {
        QSettings network(networkFile(), QSettings::IniFormat);
        network.setValue(QStringLiteral("GROUP_NETWORK/LAN_ENABLE"), false);
        network.setValue(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_TYPE"), QStringLiteral("IPFIX"));
    }
    QCOMPARE(run({QStringLiteral(ORVO_SIMULATOR_PATH)}), 0);
    QCOMPARE(Register::readManufactorer(), QStringLiteral("Tanca"));
    QCOMPARE(Register::readUfFed(), QStringLiteral("23 - CE - CEARÁ"));
    QCOMPARE(Register::readDllPath(), QStringLiteral("/opt/outro/libsat.so"));
    QCOMPARE(Register::readSerialNumber(), QStringLiteral("900004019-19"));
    QSettings network(networkFile(), QSettings::IniFormat);
    QCOMPARE(network.value(QStringLiteral("GROUP_NETWORK/LAN_ENABLE")).toString(), QStringLiteral("false"));
    QCOMPARE(network.value(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_TYPE")).toString(),
             QStringLiteral("IPFIX"));
}

void TestDemoProfile::refusesMissingArgument()
{
    // With no driver path argument, the writer must exit with 2 rather than 0 or a crash.
    QCOMPARE(run({}), 2);
}

QTEST_GUILESS_MAIN(TestDemoProfile)
#include "tst_demoprofile.moc"
