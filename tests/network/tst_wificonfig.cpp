/*
 * Checks WifiConfig, whose packToXml joins the addressing and proxy part of its own nested
 * LanConfig with SSID, code and security fields under tipoInter WIFI. The expected documents show
 * SSID and code escaped while the security text is written as given. Only the Wi-Fi object's own
 * enable flag controls output, not the nested LanConfig's, and its setters emit only on change.
 */
#include "network/lanconfig.h"
#include "network/wificonfig.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Same prefix as in the cable tests; the Wi-Fi documents differ only after it.
const QString kHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config>");
}

class TestWifiConfig : public QObject
{
    Q_OBJECT

private slots:
    void packToXml_data();
    void packToXml();
    void priorityAndEnableAreItsOwn();
    void settersEmitOnlyOnChange();
};

void TestWifiConfig::packToXml_data()
{
    QTest::addColumn<QString>("lanType");
    QTest::addColumn<int>("proxy");
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("privacy");
    QTest::addColumn<QString>("expected");

    QTest::newRow("DHCP, escaped SSID")
        << QStringLiteral("DHCP") << 0 << QStringLiteral("Loja \"Centro\" & Cia") << QStringLiteral("k<e>y&1")
        << QStringLiteral("WPA2-PERSONAL")
        << kHead + QStringLiteral("<tipoInter>WIFI</tipoInter><tipoLan>DHCP</tipoLan><proxy>0</proxy>"
                                  "<SSID>Loja &quot;Centro&quot; &amp; Cia</SSID><codigo>k&lt;e&gt;y&amp;1</codigo>"
                                  "<seg>WPA2-PERSONAL</seg></config>");
    // IPFIX adds the nested address fields and proxy 2 adds IP and port. An empty code still
    // writes an empty codigo element, and the security text a&b is not escaped.
    QTest::newRow("IPFIX with proxy 2, privacy unescaped")
        << QStringLiteral("IPFIX") << 2 << QStringLiteral("rede") << QString() << QStringLiteral("a&b")
        << kHead + QStringLiteral("<tipoInter>WIFI</tipoInter><tipoLan>IPFIX</tipoLan><lanIP>10.1.1.2</lanIP>"
                                  "<lanMask>255.255.255.0</lanMask><lanGW>10.1.1.1</lanGW><lanDNS1>1.1.1.1</lanDNS1>"
                                  "<lanDNS2>9.9.9.9</lanDNS2><proxy>2</proxy><proxy_ip>10.1.1.9</proxy_ip>"
                                  "<proxy_porta>3128</proxy_porta><SSID>rede</SSID><codigo></codigo>"
                                  "<seg>a&b</seg></config>");
}

void TestWifiConfig::packToXml()
{
    QFETCH(QString, lanType);
    QFETCH(int, proxy);
    QFETCH(QString, ssid);
    QFETCH(QString, code);
    QFETCH(QString, privacy);
    QFETCH(QString, expected);

    // The nested LanConfig is never enabled in this case; only the Wi-Fi enable flag is set.
    WifiConfig wifi;
    wifi.setEnable(true);
    LanConfig* lan = wifi.lanConfig();
    QVERIFY(lan);
    lan->setLanType(lanType);
    lan->setLanIP(QStringLiteral("10.1.1.2"));
    lan->setLanMask(QStringLiteral("255.255.255.0"));
    lan->setLanGW(QStringLiteral("10.1.1.1"));
    lan->setLanDNS1(QStringLiteral("1.1.1.1"));
    lan->setLanDNS2(QStringLiteral("9.9.9.9"));
    lan->setProxy(proxy);
    lan->setProxyIP(QStringLiteral("10.1.1.9"));
    lan->setProxyPort(QStringLiteral("3128"));
    wifi.setSsid(ssid);
    wifi.setCode(code);
    wifi.setPrivacy(privacy);
    QCOMPARE(wifi.packToXml(), expected);

    // Disabling empties the output even though every field is still set.
    wifi.setEnable(false);
    QCOMPARE(wifi.packToXml(), QString());
}

void TestWifiConfig::priorityAndEnableAreItsOwn()
{
    // Enabling only the nested LanConfig gives no output. Once the Wi-Fi object is enabled, output
    // appears even with the nested one disabled.
    WifiConfig wifi;
    wifi.lanConfig()->setEnable(true);
    QCOMPARE(wifi.packToXml(), QString());
    wifi.setEnable(true);
    wifi.lanConfig()->setEnable(false);
    QVERIFY(wifi.packToXml().startsWith(kHead + QStringLiteral("<tipoInter>WIFI</tipoInter>")));
}

void TestWifiConfig::settersEmitOnlyOnChange()
{
    WifiConfig wifi;
    QSignalSpy ssidSpy(&wifi, &WifiConfig::ssidChanged);
    QSignalSpy codeSpy(&wifi, &WifiConfig::codeChanged);
    QSignalSpy lanSpy(&wifi, &WifiConfig::lanConfigChanged);
    wifi.setSsid(QStringLiteral("a"));
    wifi.setSsid(QStringLiteral("a"));
    wifi.setCode(QStringLiteral("k"));
    wifi.setCode(QStringLiteral("k"));
    // Setting the pointer the object already holds emits no lanConfigChanged.
    wifi.setLanConfig(wifi.lanConfig());
    QCOMPARE(ssidSpy.count(), 1);
    QCOMPARE(ssidSpy.at(0).at(0).toString(), QStringLiteral("a"));
    QCOMPARE(codeSpy.count(), 1);
    QCOMPARE(lanSpy.count(), 0);
}

QTEST_GUILESS_MAIN(TestWifiConfig)
#include "tst_wificonfig.moc"
