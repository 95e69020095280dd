/*
 * Exercises NetworkConfig, which owns a cable LanConfig, a WifiConfig with its own nested
 * LanConfig, and a GprsConfig. It reads them from an INI store when constructed and writes them
 * back with saveData. The profile is isolated once, and init removes the store file before each
 * test, so a new NetworkConfig reads either no file or only what that test wrote. The cases cover
 * defaults, SimpleCrypt enciphering under Register::kSettingsKey, a legacy clear password, round
 * trips and damaged entries. They also cover the three-slot text joined by '|' that packToXml
 * builds by priority, masking of secrets in logs, and access from QML.
 */
#include "app/qmlregistration.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "network/wificonfig.h"
#include "process/identity.h"
#include "settings/register.h"
#include "settings/simplecrypt.h"
#include "messagecollector.h"
#include "profile.h"
#include "signalspies.h"

#include <QFile>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Gives every field a value other than its default, so the round-trip and spy checks catch any
// field that is dropped. The priorities 2, 1, 3 differ from the defaults 1, 2, 3. Each secret is a
// distinct word that the raw-file and log checks search for.
void fillEverything(NetworkConfig& network)
{
    LanConfig* lan = network.lanConfig();
    lan->setEnable(true);
    lan->setPriority(2);
    lan->setLanType(QStringLiteral("IPFIX"));
    lan->setLanIP(QStringLiteral("192.168.1.50"));
    lan->setLanMask(QStringLiteral("255.255.255.0"));
    lan->setLanGW(QStringLiteral("192.168.1.1"));
    lan->setLanDNS1(QStringLiteral("8.8.8.8"));
    lan->setLanDNS2(QStringLiteral("1.1.1.1"));
    lan->setProxy(1);
    lan->setProxyIP(QStringLiteral("192.168.1.2"));
    lan->setProxyPort(QStringLiteral("03128"));
    lan->setProxyUser(QStringLiteral("loja"));
    lan->setProxyPassWord(QStringLiteral("CaboSenha&1"));

    WifiConfig* wifi = network.wifiConfig();
    wifi->setEnable(true);
    wifi->setPriority(1);
    wifi->setSsid(QStringLiteral("Loja Wi-Fi"));
    wifi->setPrivacy(QStringLiteral("WPA2-PERSONAL"));
    wifi->setCode(QStringLiteral("WifiChave#9"));
    // The Wi-Fi interface has its own LanConfig for addressing and proxy, and its proxy password
    // is stored under the Wi-Fi group, apart from the cable one.
    wifi->lanConfig()->setLanType(QStringLiteral("DHCP"));
    wifi->lanConfig()->setProxy(2);
    wifi->lanConfig()->setProxyIP(QStringLiteral("10.0.0.2"));
    wifi->lanConfig()->setProxyPort(QStringLiteral("8080"));
    wifi->lanConfig()->setProxyPassWord(QStringLiteral("WifiProxySenha"));

    GprsConfig* gprs = network.gprsConfig();
    gprs->setEnable(true);
    gprs->setPriority(3);
    gprs->setApn(QStringLiteral("zap.vivo.com.br"));
    gprs->setCellPhone(QStringLiteral("11999990000"));
    gprs->setUser(QStringLiteral("vivo"));
    gprs->setPassword(QStringLiteral("CelularSenha"));
}

// Collects each string, int and bool property the class declares beyond QObject's own, keyed by
// name, so two objects can be compared by value. Properties of other types, such as object
// pointers, are skipped, which is why the nested LanConfig is compared on its own.
QVariantMap snapshot(QObject* object)
{
    QVariantMap values;
    const QMetaObject* meta = object->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.userType() == QMetaType::QString || property.userType() == QMetaType::Int ||
            property.userType() == QMetaType::Bool)
            values.insert(QString::fromLatin1(property.name()), property.read(object));
    }
    return values;
}
} // namespace

class TestNetworkConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void freshStoreDefaults();
    void saveDataEnciphersSecrets();
    void clearCellularPasswordOfEarlierVersion();
    void nextRunReadsIdenticalValues();
    void readAfterSaveAnnouncesNothing();
    void wifiKeyCryptRemoved();
    void damagedValuesLoadSafely();
    void packToXml_data();
    void packToXml();
    void secretsNeverLoggedInClear();
    void pagesReachTheInterfaces();

private:
    // The INI file NetworkConfig reads and writes, inside the isolated profile's config directory.
    QString storeFile() const { return m_profile.configPath(QStringLiteral("NB-ORBITAL/Ativador Orvo.conf")); }

    OrvoTest::Profile m_profile;
};

// A failure in initTestCase stops every test. registerQmlTypes makes the config classes usable
// from QML in pagesReachTheInterfaces.
void TestNetworkConfig::initTestCase()
{
    QVERIFY(m_profile.isValid());
    Identity::apply();
    m_profile.isolate();
    registerQmlTypes();
}

// Runs before every test, so each NetworkConfig built starts from a missing store; remove just
// returns false when there is no file.
void TestNetworkConfig::init()
{
    QFile::remove(storeFile());
}

void TestNetworkConfig::freshStoreDefaults()
{
    NetworkConfig network;
    for (LanConfig* lan : {network.lanConfig(), network.wifiConfig()->lanConfig()}) {
        QCOMPARE(lan->lanType(), QStringLiteral("0"));
        QCOMPARE(lan->lanIP(), QStringLiteral("0.0.0.0"));
        QCOMPARE(lan->lanMask(), QStringLiteral("0.0.0.0"));
        QCOMPARE(lan->lanGW(), QStringLiteral("0.0.0.0"));
        QCOMPARE(lan->lanDNS1(), QStringLiteral("0.0.0.0"));
        QCOMPARE(lan->lanDNS2(), QStringLiteral("0.0.0.0"));
        QCOMPARE(lan->proxy(), 0);
        QCOMPARE(lan->proxyIP(), QStringLiteral("0.0.0.0"));
        QCOMPARE(lan->proxyPort(), QStringLiteral("00000"));
        QCOMPARE(lan->proxyUser(), QString());
        QCOMPARE(lan->proxyPassWord(), QString());
    }
    QCOMPARE(network.lanConfig()->enable(), false);
    QCOMPARE(network.wifiConfig()->enable(), false);
    QCOMPARE(network.gprsConfig()->enable(), false);
    QCOMPARE(network.lanConfig()->priority(), 1);
    QCOMPARE(network.wifiConfig()->priority(), 2);
    QCOMPARE(network.gprsConfig()->priority(), 3);
    QCOMPARE(network.wifiConfig()->ssid(), QStringLiteral("00"));
    QCOMPARE(network.wifiConfig()->privacy(), QStringLiteral("0"));
    QCOMPARE(network.wifiConfig()->code(), QString());
    QCOMPARE(network.gprsConfig()->apn(), QStringLiteral(".com"));
    QCOMPARE(network.gprsConfig()->cellPhone(), QStringLiteral("0"));
    QCOMPARE(network.gprsConfig()->user(), QStringLiteral("0"));
    QCOMPARE(network.gprsConfig()->password(), QStringLiteral("0"));
    // All three interfaces are disabled, so every slot is empty and only the two separators
    // remain.
    QCOMPARE(network.packToXml(), QStringLiteral("||"));
    // Reading defaults must not create the store file.
    QVERIFY(!QFile::exists(storeFile()));
}

void TestNetworkConfig::saveDataEnciphersSecrets()
{
    NetworkConfig network;
    fillEverything(network);
    network.saveData();

    QSettings store(storeFile(), QSettings::IniFormat);
    store.beginGroup(QStringLiteral("GROUP_NETWORK"));
    // Booleans are kept as the text true in the INI file.
    QCOMPARE(store.value(QStringLiteral("LAN_ENABLE")).toString(), QStringLiteral("true"));
    // KEY_CRYPT is stored only inside each interface subgroup, never directly in GROUP_NETWORK.
    QVERIFY(!store.contains(QStringLiteral("KEY_CRYPT")));

    const QString lanCypher = store.value(QStringLiteral("GROUP_NETWORK_LAN/PROXY_PASSWORD")).toString();
    const QString wifiProxyCypher = store.value(QStringLiteral("GROUP_NETWORK_WIFI/PROXY_PASSWORD")).toString();
    const QString wifiCodeCypher = store.value(QStringLiteral("GROUP_NETWORK_WIFI/GPRS_CODE")).toString();
    // Decrypting with Register::kSettingsKey proves each ciphertext was made with that key,
    // including the Wi-Fi code and the Wi-Fi proxy password.
    SimpleCrypt reader(Register::kSettingsKey);
    QCOMPARE(reader.decryptToString(lanCypher), QStringLiteral("CaboSenha&1"));
    QCOMPARE(reader.decryptToString(wifiProxyCypher), QStringLiteral("WifiProxySenha"));
    QCOMPARE(reader.decryptToString(wifiCodeCypher), QStringLiteral("WifiChave#9"));
    QCOMPARE(QByteArray::fromBase64(wifiCodeCypher.toLatin1()).at(1), char(0x04)); // hash protection

    // Each interface group records the key its secrets were enciphered with; wifiKeyCryptRemoved
    // shows reading depends on it.
    QCOMPARE(store.value(QStringLiteral("GROUP_NETWORK_LAN/KEY_CRYPT")).toULongLong(), Register::kSettingsKey);
    QCOMPARE(store.value(QStringLiteral("GROUP_NETWORK_WIFI/KEY_CRYPT")).toULongLong(), Register::kSettingsKey);
    QCOMPARE(store.value(QStringLiteral("GROUP_NETWORK_GPRS/KEY_CRYPT")).toULongLong(), Register::kSettingsKey);
    QCOMPARE(reader.decryptToString(store.value(QStringLiteral("GROUP_NETWORK_GPRS/GPRS_PASSWORD")).toString()),
             QStringLiteral("CelularSenha"));

    // The raw bytes are searched as well, so no secret may appear in clear anywhere in the file,
    // not only under the expected keys.
    QFile raw(storeFile());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    QVERIFY(!text.contains("CaboSenha"));
    QVERIFY(!text.contains("WifiProxySenha"));
    QVERIFY(!text.contains("WifiChave"));
    QVERIFY(!text.contains("CelularSenha"));
}

// A store written by an earlier version holds the cellular password in clear and no key in its
// group: it still reads, and the next save enciphers it.
void TestNetworkConfig::clearCellularPasswordOfEarlierVersion()
{
    {
        // The inner scope destroys this QSettings, which flushes the clear value to disk before
        // NetworkConfig opens the same file.
        QSettings store(storeFile(), QSettings::IniFormat);
        store.setValue(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_GPRS/GPRS_PASSWORD"), QStringLiteral("Antiga#1"));
    }
    NetworkConfig network;
    QCOMPARE(network.gprsConfig()->password(), QStringLiteral("Antiga#1"));
    network.saveData();
    QFile raw(storeFile());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // After saveData the clear text is gone from the file, yet a new instance still reads the same
    // password back.
    QVERIFY(!raw.readAll().contains("Antiga#1"));
    NetworkConfig reread;
    QCOMPARE(reread.gprsConfig()->password(), QStringLiteral("Antiga#1"));
}

void TestNetworkConfig::nextRunReadsIdenticalValues()
{
    NetworkConfig first;
    fillEverything(first);
    first.saveData();

    // The second instance reads what the first saved. Equal snapshots of all four objects and an
    // equal combined text show that every field survives the round trip.
    NetworkConfig second;
    QCOMPARE(snapshot(second.lanConfig()), snapshot(first.lanConfig()));
    QCOMPARE(snapshot(second.wifiConfig()), snapshot(first.wifiConfig()));
    QCOMPARE(snapshot(second.wifiConfig()->lanConfig()), snapshot(first.wifiConfig()->lanConfig()));
    QCOMPARE(snapshot(second.gprsConfig()), snapshot(first.gprsConfig()));
    QCOMPARE(second.packToXml(), first.packToXml());
}

void TestNetworkConfig::readAfterSaveAnnouncesNothing()
{
    NetworkConfig network;
    fillEverything(network);
    network.saveData();
    // The spies are attached only after saveData. readData must then emit nothing, because it only
    // meets values equal to those already held.
    const auto spies = OrvoTest::spyOnEverything(
        {&network, network.lanConfig(), network.wifiConfig(), network.wifiConfig()->lanConfig(), network.gprsConfig()});
    network.readData();
    for (const auto& spy : spies)
        QVERIFY2(spy->isEmpty(), spy->signal().constData());
}

void TestNetworkConfig::wifiKeyCryptRemoved()
{
    {
        NetworkConfig network;
        fillEverything(network);
        network.saveData();
    }
    {
        // The first NetworkConfig is destroyed before the file is edited, and this QSettings is
        // destroyed before the next reader opens the file, so each sees the other's writes.
        QSettings store(storeFile(), QSettings::IniFormat);
        store.remove(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_WIFI/KEY_CRYPT"));
    }
    NetworkConfig network;
    // With the Wi-Fi key gone, both Wi-Fi secrets read as empty. The SSID still loads, and the
    // cable password, whose group keeps its key, reads as saved.
    QCOMPARE(network.wifiConfig()->code(), QString());
    QCOMPARE(network.wifiConfig()->lanConfig()->proxyPassWord(), QString());
    QCOMPARE(network.wifiConfig()->ssid(), QStringLiteral("Loja Wi-Fi"));
    QCOMPARE(network.lanConfig()->proxyPassWord(), QStringLiteral("CaboSenha&1"));
}

void TestNetworkConfig::damagedValuesLoadSafely()
{
    // init removed only the file, and QFile does not create directories, so the directory is made
    // first.
    QDir().mkpath(m_profile.configPath(QStringLiteral("NB-ORBITAL")));
    QFile file(storeFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds a non-numeric priority, a password that is not valid ciphertext, a key too
    // large for 64 bits, and a negative key.
    file.write("[GROUP_NETWORK]\n"
               "LAN_ENABLE=true\n"
               "GROUP_NETWORK_LAN\\PRIORITY=abc\n"
               "GROUP_NETWORK_LAN\\PROXY_PASSWORD=###\n"
               "GROUP_NETWORK_LAN\\KEY_CRYPT=99999999999999999999\n"
               "GROUP_NETWORK_WIFI\\GPRS_CODE=AwQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n"
               "GROUP_NETWORK_WIFI\\KEY_CRYPT=-7\n");
    file.close();

    NetworkConfig network;
    QCOMPARE(network.lanConfig()->enable(), true);
    // The non-numeric priority reads as 0 rather than the default 1. Wi-Fi has no priority entry
    // and keeps its default 2.
    QCOMPARE(network.lanConfig()->priority(), 0);
    // Secrets that cannot be deciphered under the stored key come back empty rather than as
    // garbage.
    QCOMPARE(network.lanConfig()->proxyPassWord(), QString());
    QCOMPARE(network.wifiConfig()->code(), QString());
    QCOMPARE(network.wifiConfig()->priority(), 2);
    // A cable with a priority outside 1..3 has no slot in the combined text.
    QCOMPARE(network.packToXml(), QStringLiteral("||"));
}

void TestNetworkConfig::packToXml_data()
{
    // Each row gives the cable, Wi-Fi and cellular priorities and enable flags, then which
    // interface's document fills slots 1 to 3, with empty meaning an empty slot. On a shared
    // priority, cellular beats Wi-Fi and Wi-Fi beats cable. A disabled winner keeps the slot but
    // adds an empty document, and a priority outside 1..3 places nothing.
    QTest::addColumn<QList<int>>("priorities"); // cable, Wi-Fi, cellular
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QStringList>("slotOwners");

    QTest::newRow("all disabled") << QList<int>{1, 2, 3} << QList<bool>{false, false, false}
                                  << QStringList{QString(), QString(), QString()};
    QTest::newRow("in store order") << QList<int>{1, 2, 3} << QList<bool>{true, true, true}
                                    << QStringList{QStringLiteral("lan"), QStringLiteral("wifi"),
                                                   QStringLiteral("gprs")};
    // Cable 3, Wi-Fi 1 and cellular 2 put Wi-Fi in slot 1, cellular in slot 2 and cable in slot 3.
    QTest::newRow("reordered") << QList<int>{3, 1, 2} << QList<bool>{true, true, true}
                               << QStringList{QStringLiteral("wifi"), QStringLiteral("gprs"), QStringLiteral("lan")};
    QTest::newRow("Wi-Fi wins over cable") << QList<int>{1, 1, 3} << QList<bool>{true, true, true}
                                           << QStringList{QStringLiteral("wifi"), QString(), QStringLiteral("gprs")};
    QTest::newRow("cellular wins over both") << QList<int>{2, 2, 2} << QList<bool>{true, true, true}
                                             << QStringList{QString(), QStringLiteral("gprs"), QString()};
    QTest::newRow("disabled keeps its slot empty")
        << QList<int>{1, 2, 3} << QList<bool>{true, false, true}
        << QStringList{QStringLiteral("lan"), QString(), QStringLiteral("gprs")};
    // Cable and Wi-Fi both claim slot 1. The disabled Wi-Fi wins it and packs to empty, hiding the
    // enabled cable, and the disabled cellular leaves slot 3 empty.
    QTest::newRow("disabled winner hides enabled one")
        << QList<int>{1, 1, 3} << QList<bool>{true, false, false} << QStringList{QString(), QString(), QString()};
    QTest::newRow("priority out of range unused") << QList<int>{4, 0, 3} << QList<bool>{true, true, true}
                                                  << QStringList{QString(), QString(), QStringLiteral("gprs")};
}

void TestNetworkConfig::packToXml()
{
    QFETCH(QList<int>, priorities);
    QFETCH(QList<bool>, enabled);
    QFETCH(QStringList, slotOwners);

    NetworkConfig network;
    fillEverything(network);
    network.lanConfig()->setPriority(priorities[0]);
    network.wifiConfig()->setPriority(priorities[1]);
    network.gprsConfig()->setPriority(priorities[2]);
    network.lanConfig()->setEnable(enabled[0]);
    network.wifiConfig()->setEnable(enabled[1]);
    network.gprsConfig()->setEnable(enabled[2]);

    // The expected text is built from each interface's own packToXml, so only placement is checked
    // here; an empty owner name maps to an empty string through QMap::value.
    const QMap<QString, QString> documents{{QStringLiteral("lan"), network.lanConfig()->packToXml()},
                                           {QStringLiteral("wifi"), network.wifiConfig()->packToXml()},
                                           {QStringLiteral("gprs"), network.gprsConfig()->packToXml()}};
    QStringList expected;
    for (const QString& owner : qAsConst(slotOwners))
        expected << documents.value(owner);
    const QString combined = network.packToXml();
    QCOMPARE(combined, expected.join(QLatin1Char('|')));
    // There are always exactly two separators, however many slots are empty.
    QCOMPARE(combined.count(QLatin1Char('|')), 2);
}

void TestNetworkConfig::secretsNeverLoggedInClear()
{
    QStringList messages;
    {
        OrvoTest::MessageCollector collector;
        NetworkConfig network;
        fillEverything(network);
        network.saveData();
        network.readData();
        network.packToXml();
        messages = collector.messages();
    }
    // Requiring at least one message keeps the check from passing when nothing was logged at all.
    QVERIFY(!messages.isEmpty());
    for (const QString& message : qAsConst(messages)) {
        for (const char* secret : {"CaboSenha", "WifiChave", "WifiProxySenha", "CelularSenha"})
            QVERIFY2(!message.contains(QLatin1String(secret)), qPrintable(message));
    }
    // maskSecrets replaces the content of proxy_senha, codigo and senha with eight asterisks, even
    // when the element was empty, and leaves other elements such as proxy as they are.
    QCOMPARE(NetworkConfig::maskSecrets(QStringLiteral("<proxy>1</proxy><proxy_senha>a&amp;b</proxy_senha>"
                                                       "<codigo>k</codigo><senha></senha>")),
             QStringLiteral("<proxy>1</proxy><proxy_senha>********</proxy_senha><codigo>********</codigo>"
                            "<senha>********</senha>"));
}

void TestNetworkConfig::pagesReachTheInterfaces()
{
    NetworkConfig network;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("g_network"), &network);
    // The expression writes through the context property to prove the nested objects are reachable
    // and writable from QML and that packToXml can be called. Its value is that of the last
    // statement.
    QQmlExpression edit(engine.rootContext(), nullptr,
                        QStringLiteral("g_network.wifiConfig.lanConfig.proxyPort = '3128'; "
                                       "g_network.lanConfig.enable = true; g_network.lanConfig.lanType = 'DHCP'; "
                                       "g_network.gprsConfig.priority = 1; g_network.lanConfig.packToXml()"));
    const QVariant xml = edit.evaluate();
    QVERIFY2(!edit.hasError(), qPrintable(edit.error().toString()));
    // Only the type DHCP and enable were set on the cable, and its proxy is still the stored
    // default 0, so no address or proxy fields appear.
    QCOMPARE(xml.toString(),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE</tipoInter>"
                            "<tipoLan>DHCP</tipoLan><proxy>0</proxy></config>"));
    QCOMPARE(network.wifiConfig()->lanConfig()->proxyPort(), QStringLiteral("3128"));
    QCOMPARE(network.gprsConfig()->priority(), 1);

    // The cable keeps priority 1 but loses the tie to cellular. Wi-Fi keeps its default 2 and is
    // disabled, and nothing has priority 3, so all three slots are empty.
    QQmlExpression combined(engine.rootContext(), nullptr, QStringLiteral("g_network.packToXml()"));
    // The disabled cellular interface took slot 1 from the cable.
    QCOMPARE(combined.evaluate().toString(), QStringLiteral("||"));
}

QTEST_GUILESS_MAIN(TestNetworkConfig)
#include "tst_networkconfig.moc"
