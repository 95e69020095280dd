// The activation code and the network passwords in the desktop's keyring. The test runs twice:
// inside a private D-Bus session where it starts a keyring of its own (ORVO_TEST_KEYRING=private,
// under dbus-run-session), and with a session bus that does not exist (ORVO_TEST_KEYRING=none).
// It never runs beside a keyring it did not start itself: that could be the user's own.

#include "app/deferredstart.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "settings/register.h"
#include "settings/secretstore.h"
#include "network/wificonfig.h"
#include "process/identity.h"
#include "logdb/writenotices.h"
#include "messagecollector.h"
#include "profile.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {
// Bus name of the freedesktop Secret Service; whether it is registered on the session bus tells
// whether any keyring answers.
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
// Each secret holds a distinctive word so that the cases can search files and messages for it.
const QString kCode = QStringLiteral("Cod1go-Secreto-42");
const QString kProxyPassword = QStringLiteral("proxy-Senha-77");
const QString kWifiKey = QStringLiteral("wifi-Chave-31");
const QString kCellPassword = QStringLiteral("celular-Senha-58");

// Produces the cipher text Register writes for a value with kSettingsKey, so that cases can put an
// enciphered activation code into the file by hand.
QString cipherOf(const QString& value)
{
    QString cypher;
    Register::encryptValue(value, cypher, static_cast<int>(Register::kSettingsKey));
    return cypher;
}
} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void secretsLandInTheKeyringNotInTheFiles();
    void olderCipheredFilesReadAndMoveIntoTheKeyring();
    void heldReadsAreReadAgainAfterTheWindow();
    void lockedKeyringKeepsTheFileCopy();

    void firstUseAsksOnlyWhenASecretNeedsIt();
    void heldSecretTheKeyringCannotGiveRaisesTheBanner();
    void noKeyringKeepsTheCipher();
    void unreadSecretIsNotOverwrittenByItsStandIn();

private:
    bool privateKeyring() const { return m_mode == QLatin1String("private"); }
    QString moduleFile() const { return m_profile.configPath(QStringLiteral("NB-ORBITAL/zev.conf")); }
    QString networkFile() const
    {
        // The network file is named after the application name, so its path follows whatever
        // QCoreApplication reports.
        return m_profile.configPath(QStringLiteral("NB-ORBITAL/%1.conf").arg(QCoreApplication::applicationName()));
    }
    QByteArray filesText() const;
    bool startKeyring();
    void saveNetworkSecrets();

    // Taken from ORVO_TEST_KEYRING: private means a keyring started here, and none means a session
    // bus that does not exist.
    QString m_mode;
    // Reason to skip; when it is not empty, init skips every case with it.
    QString m_skip;
    OrvoTest::Profile m_profile;
    // Collects messages for the whole run; init clears it before each case, so searches see only
    // that case's messages.
    std::unique_ptr<OrvoTest::MessageCollector> m_messages;
    // The keyring daemon started by startKeyring; cleanupTestCase stops it if it is still running.
    QProcess m_keyring;
};

void TestSecretStore::initTestCase()
{
    QVERIFY(m_profile.isValid());
    QCoreApplication::setOrganizationName(Identity::organization());
    m_profile.isolate();
    m_messages = std::make_unique<OrvoTest::MessageCollector>(true);
    m_mode = qEnvironmentVariable("ORVO_TEST_KEYRING");
    if (m_mode == QLatin1String("private")) {
        // In private mode three checks decide whether to run: a session bus must exist, no secret
        // service may already answer on it, and the keyring started here must register; each
        // failure stores its reason in m_skip.
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (!bus)
            m_skip = QStringLiteral("no private D-Bus session (the test runs under dbus-run-session)");
        else if (bus->isServiceRegistered(kSecretService))
            m_skip = QStringLiteral("a keyring already answers on this bus: not a private session, left alone");
        else if (!startKeyring())
            m_skip = QStringLiteral("gnome-keyring-daemon could not be started in the private session");
    } else if (m_mode != QLatin1String("none")) {
        // Any other value means the test was started by hand without the bus setup, so every case
        // skips.
        m_skip = QStringLiteral("run through ctest, which sets ORVO_TEST_KEYRING and the session bus");
    }
}

void TestSecretStore::init()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    // Both files are removed so each case starts with no markers, cipher text or clear values left
    // from an earlier case.
    QFile::remove(moduleFile());
    QFile::remove(networkFile());
    m_messages->clear();
    // Clears any notice raised by an earlier case, since several cases check the notice text.
    WriteNotices::instance()->dismiss();
    // The store is opened again before each private-keyring case, because some cases close it or
    // leave it waiting for first use.
    if (privateKeyring())
        QVERIFY(SecretStore::open());
}

void TestSecretStore::cleanupTestCase()
{
    // The store is closed before the daemon is stopped.
    SecretStore::close();
    if (m_keyring.state() != QProcess::NotRunning) {
        // Asks the daemon to end and kills it if it has not finished within five seconds, then
        // waits again so the process has ended before the run exits.
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000))
            m_keyring.kill();
        m_keyring.waitForFinished(5000);
    }
}

bool TestSecretStore::startKeyring()
{
    // The keyring's files go into the test's folder, whatever HOME says.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR all point inside the profile, so the daemon creates
    // its keyring files there.
    environment.insert(QStringLiteral("HOME"), m_profile.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.filePath(QStringLiteral("home/data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_profile.filePath(QStringLiteral("home/run")));
    QDir().mkpath(m_profile.filePath(QStringLiteral("home/run")));
    // The runtime folder is restricted to its owner, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(m_profile.filePath(QStringLiteral("home/run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_keyring.setProcessEnvironment(environment);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With --unlock the daemon reads the login password from standard input; only the secrets
    // component is started.
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                                             QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return false;
    // The login keyring is made, and unlocked, with the password on the standard input.
    m_keyring.write("orvo-test");
    m_keyring.waitForBytesWritten(5000);
    // Closing the write channel ends the input, so the daemon receives the whole password.
    m_keyring.closeWriteChannel();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QElapsedTimer waited;
    waited.start();
    // Polls in 50 ms steps until the service name appears, the daemon exits, or ten seconds pass.
    while (!bus->isServiceRegistered(kSecretService) && m_keyring.state() == QProcess::Running &&
           waited.elapsed() < 10000)
        m_keyring.waitForFinished(50);
    // If the daemon ended, its exit code and output are logged to show why the keyring is missing.
    if (m_keyring.state() != QProcess::Running)
        qWarning().noquote() << "gnome-keyring-daemon ended:" << m_keyring.exitCode()
                             << m_keyring.readAllStandardOutput();
    // Success means only that the secret service name is registered on the bus.
    return bus->isServiceRegistered(kSecretService);
}

QByteArray TestSecretStore::filesText() const
{
    QByteArray text;
    // A file that does not exist adds nothing, so the result is empty when neither file was
    // written.
    for (const QString& path : {moduleFile(), networkFile()}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}

void TestSecretStore::saveNetworkSecrets()
{
    // Sets one secret on each of the LAN, Wi-Fi and cellular configs and saves all three with a
    // single saveData call.
    NetworkConfig network;
    network.lanConfig()->setProxyPassWord(kProxyPassword);
    network.wifiConfig()->setCode(kWifiKey);
    network.gprsConfig()->setPassword(kCellPassword);
    network.saveData();
}

void TestSecretStore::secretsLandInTheKeyringNotInTheFiles()
{
    if (!privateKeyring())
        QSKIP("needs the private keyring");
    Register::saveActivationCode(kCode);
    saveNetworkSecrets();

    const QByteArray text = filesText();
    QVERIFY(!text.isEmpty());
    // None of the four secrets may appear in clear in either file.
    for (const QString& secret : {kCode, kProxyPassword, kWifiKey, kCellPassword})
        QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(secret));
    // Not even enciphered: the file keeps only the marks that the keyring has them.
    QSettings module(moduleFile(), QSettings::IniFormat);
    QVERIFY(!module.contains(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD")));
    // In place of the code, the module file holds only a true marker named ACTIVATION_COD_KEYRING.
    QVERIFY(module.value(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD_KEYRING")).toBool());
    QSettings network(networkFile(), QSettings::IniFormat);
    for (const QString& key : {QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_LAN/PROXY_PASSWORD"),
                               QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_WIFI/PROXY_PASSWORD"),
                               QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_WIFI/GPRS_CODE"),
                               QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_GPRS/GPRS_PASSWORD")}) {
        QVERIFY2(!network.contains(key), qPrintable(key));
        // Each network secret has a true marker under the name that SecretStore::markerOf gives
        // its key.
        QVERIFY2(network.value(SecretStore::markerOf(key)).toBool(), qPrintable(key));
    }
    // Other values stay where they were.
    QVERIFY(network.contains(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_TYPE")));

    // They read back from the keyring alone.
    QCOMPARE(Register::readActivationCode(), kCode);
    // A fresh NetworkConfig has only the files and the keyring to read from, and the files hold
    // none of the secrets, so matching values show the keyring holds them.
    NetworkConfig readBack;
    QCOMPARE(readBack.lanConfig()->proxyPassWord(), kProxyPassword);
    QCOMPARE(readBack.wifiConfig()->code(), kWifiKey);
    QCOMPARE(readBack.gprsConfig()->password(), kCellPassword);
    QVERIFY(WriteNotices::instance()->text().isEmpty());
}

void TestSecretStore::olderCipheredFilesReadAndMoveIntoTheKeyring()
{
    if (!privateKeyring())
        QSKIP("needs the private keyring");
    {
        // As an earlier version left them: the code enciphered beside its key, the cellular
        // password in clear with no key in its group.
        QSettings module(moduleFile(), QSettings::IniFormat);
        // Both QSettings objects end with this block and write their files before anything reads
        // them.
        module.setValue(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD"), cipherOf(kCode));
        module.setValue(QStringLiteral("GROUP_SETTINGS/KEY_CRYPT"), QVariant::fromValue(Register::kSettingsKey));
        module.setValue(QStringLiteral("GROUP_SETTINGS/SERIAL_NUMBER"), QStringLiteral("900004019"));
        QSettings network(networkFile(), QSettings::IniFormat);
        network.setValue(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_GPRS/GPRS_PASSWORD"), kCellPassword);
    }
    // These first reads return the values from the files, and after them the values are gone from
    // the files, as checked below.
    QCOMPARE(Register::readActivationCode(), kCode);
    NetworkConfig network;
    QCOMPARE(network.gprsConfig()->password(), kCellPassword);

    // Moved: gone from the files, still read, other values untouched.
    QVERIFY(!filesText().contains(kCellPassword.toUtf8()));
    QSettings module(moduleFile(), QSettings::IniFormat);
    QVERIFY(!module.contains(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD")));
    QCOMPARE(module.value(QStringLiteral("GROUP_SETTINGS/SERIAL_NUMBER")).toString(), QStringLiteral("900004019"));
    // The move is logged with the phrase searched for here.
    QVERIFY(m_messages->messages().join(QLatin1Char('\n')).contains(QStringLiteral("moved into the system keyring")));
    // Read again after the move, the values still come back, now with no copy in the files.
    QCOMPARE(Register::readActivationCode(), kCode);
    QCOMPARE(NetworkConfig().gprsConfig()->password(), kCellPassword);
}

// The window's start: the keyring is not waited for before the first frame, and what it holds
// reaches the objects right after, unless the technician typed something meanwhile.
void TestSecretStore::heldReadsAreReadAgainAfterTheWindow()
{
    if (!privateKeyring())
        QSKIP("needs the private keyring");
    Register::saveActivationCode(kCode);
    saveNetworkSecrets();
    // Closing the store, setting it to open on first use, then holding reads makes it answer empty
    // without opening the keyring.
    SecretStore::close();
    SecretStore::openOnFirstUse();
    SecretStore::holdReads();

    QCOMPARE(Register::readActivationCode(), QString());
    NetworkConfig network;
    QCOMPARE(network.lanConfig()->proxyPassWord(), QString());
    QVERIFY(!SecretStore::isOpen());
    QVERIFY(WriteNotices::instance()->text().isEmpty());
    // Saving the stand-ins as shown leaves the keyring's values alone.
    Register::saveActivationCode(QString());
    QVERIFY(!SecretStore::isOpen());
    DeferredStart deferred(nullptr, nullptr, &network);
    // Typed before the deferred start runs, so the keyring's cellular password must not replace
    // it.
    network.gprsConfig()->setPassword(QStringLiteral("digitada-agora"));

    // The case waits up to ten seconds for secretsSettled; after it the store is open and the held
    // values have reached the network config.
    QSignalSpy settled(&deferred, &DeferredStart::secretsSettled);
    deferred.start();
    QVERIFY(settled.wait(10000));
    QVERIFY(SecretStore::isOpen());
    QCOMPARE(network.lanConfig()->proxyPassWord(), kProxyPassword);
    QCOMPARE(network.wifiConfig()->code(), kWifiKey);
    QCOMPARE(network.gprsConfig()->password(), QStringLiteral("digitada-agora"));
    QCOMPARE(Register::readActivationCode(), kCode);
    QVERIFY(WriteNotices::instance()->text().isEmpty());
}

// Runs last among the private-keyring cases: the keyring stays locked.
void TestSecretStore::lockedKeyringKeepsTheFileCopy()
{
    if (!privateKeyring())
        QSKIP("needs the private keyring");
    {
        QSettings module(moduleFile(), QSettings::IniFormat);
        module.setValue(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD"), cipherOf(kCode));
        module.setValue(QStringLiteral("GROUP_SETTINGS/KEY_CRYPT"), QVariant::fromValue(Register::kSettingsKey));
    }
    QDBusInterface service(kSecretService, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const QList<QDBusObjectPath> all{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))};
    // Locks the login collection through the Secret Service's Lock method; an error reply fails
    // the case and shows its message.
    const QDBusMessage locked = service.call(QStringLiteral("Lock"), QVariant::fromValue(all));
    QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

    // The keyring asks for its password, which nobody can type here: the code is still read from
    // the file, and stays there.
    QCOMPARE(Register::readActivationCode(), kCode);
    QSettings module(moduleFile(), QSettings::IniFormat);
    // The enciphered code is still in the file and was not moved into the locked keyring.
    QCOMPARE(module.value(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD")).toString().isEmpty(), false);

    // A new code is written enciphered into the file instead.
    const QString newCode = QStringLiteral("Novo-Codigo-99");
    Register::saveActivationCode(newCode);
    // This QSettings was opened before the save changed the file, so sync rereads it before the
    // check.
    module.sync();
    QVERIFY(module.contains(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD")));
    QCOMPARE(Register::readActivationCode(), newCode);
}

void TestSecretStore::firstUseAsksOnlyWhenASecretNeedsIt()
{
    if (privateKeyring())
        QSKIP("needs a session without a keyring");
    // From here the keyring is opened only when a secret needs it.
    SecretStore::openOnFirstUse();
    // Nothing saved: nothing to ask the keyring for, and it is not asked.
    QCOMPARE(Register::readActivationCode(), QString());
    QCOMPARE(NetworkConfig().lanConfig()->proxyPassWord(), QString());
    // With nothing saved, no message mentions the keyring, so the keyring was never asked.
    QVERIFY(!m_messages->messages().join(QLatin1Char('\n')).contains(QStringLiteral("keyring")));

    // A save needs it: asked once, found missing, and the code stays enciphered in the file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no system keyring.*enciphered")));
    // The expected warning must appear during this save; the save then finds no keyring, keeps the
    // store closed and enciphers the code into the file.
    Register::saveActivationCode(kCode);
    QVERIFY(!SecretStore::isOpen());
    QSettings module(moduleFile(), QSettings::IniFormat);
    QVERIFY(module.contains(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD")));
    QCOMPARE(Register::readActivationCode(), kCode);
}

void TestSecretStore::heldSecretTheKeyringCannotGiveRaisesTheBanner()
{
    if (privateKeyring())
        QSKIP("needs a session without a keyring");
    {
        QSettings module(moduleFile(), QSettings::IniFormat);
        // A marker with no keyring to read it from: the secret is recorded as held in a keyring
        // that cannot be reached.
        module.setValue(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD_KEYRING"), true);
    }
    SecretStore::openOnFirstUse();
    SecretStore::holdReads();
    QCOMPARE(Register::readActivationCode(), QString());
    // While reads are held, the empty read raises no notice.
    QVERIFY(WriteNotices::instance()->text().isEmpty());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no system keyring.*enciphered")));
    NetworkConfig network;
    DeferredStart deferred(nullptr, nullptr, &network);
    QSignalSpy settled(&deferred, &DeferredStart::secretsSettled);
    // The banner naming the system keyring appears only once the deferred start settles the held
    // reads, and the secret is still counted as unread.
    deferred.start();
    QVERIFY(settled.wait(10000));
    QVERIFY(WriteNotices::instance()->text().contains(QStringLiteral("chaveiro do sistema")));
    QVERIFY(SecretStore::hasUnreadSecrets());
}

void TestSecretStore::noKeyringKeepsTheCipher()
{
    if (privateKeyring())
        QSKIP("needs a session without a keyring");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no system keyring.*enciphered")));
    // With no session bus, opening fails with the warning expected above and the store stays
    // closed.
    QVERIFY(!SecretStore::open());
    QVERIFY(!SecretStore::isOpen());

    Register::saveActivationCode(kCode);
    saveNetworkSecrets();
    QSettings module(moduleFile(), QSettings::IniFormat);
    QCOMPARE(Register::readActivationCode(), kCode);
    // The code goes enciphered into the file with no keyring marker, and never appears in clear.
    QVERIFY(module.contains(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD")));
    QVERIFY(!module.contains(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD_KEYRING")));
    QVERIFY(!filesText().contains(kCode.toUtf8()));
    NetworkConfig network;
    QCOMPARE(network.gprsConfig()->password(), kCellPassword);
    QCOMPARE(network.wifiConfig()->code(), kWifiKey);
    QCOMPARE(network.lanConfig()->proxyPassWord(), kProxyPassword);
}

void TestSecretStore::unreadSecretIsNotOverwrittenByItsStandIn()
{
    if (privateKeyring())
        QSKIP("needs a session without a keyring");
    {
        // Another session moved the code into its keyring; this one cannot reach it.
        QSettings module(moduleFile(), QSettings::IniFormat);
        module.setValue(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD_KEYRING"), true);
        module.setValue(QStringLiteral("GROUP_SETTINGS/SERIAL_NUMBER"), QStringLiteral("900004019"));
    }
    // Without held reads, the unreachable code reads as empty at once and the banner appears
    // straight away, unlike the held case above.
    QCOMPARE(Register::readActivationCode(), QString());
    QVERIFY(SecretStore::hasUnreadSecrets());
    QVERIFY(WriteNotices::instance()->text().contains(QStringLiteral("chaveiro do sistema")));

    // Saving the form as it was shown leaves the keyring's code the newest...
    Register::saveActivationCode(QString());
    QSettings module(moduleFile(), QSettings::IniFormat);
    QVERIFY(!module.contains(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD")));
    // ...and a code typed anew is kept in the file, to be moved later.
    Register::saveActivationCode(kCode);
    // sync rereads the file that the save just changed behind this QSettings.
    module.sync();
    QVERIFY(module.contains(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD")));
    QCOMPARE(Register::readActivationCode(), kCode);
}

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
