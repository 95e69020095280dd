/*
 * Checks LanConfig, a QObject whose properties describe one cable interface, by setting properties
 * by name and comparing the single-line XML that packToXml builds. The data-driven case feeds each
 * property map through apply into a fresh object. The expected documents show the following rules.
 * DHCP leaves out the address fields, and only the exact text IPFIX adds them. Proxy kind 1 adds
 * address, port and escaped credentials, kind 2 adds only address and port, and kinds 0 and 3 add
 * none. A disabled object yields an empty string. Other slots check defaults, signals on change
 * only, and logging on every setPriority call.
 */
#include "network/lanconfig.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Every non-empty expected document starts with this prefix: the XML declaration directly followed
// by the opening config tag, with no newline between them.
const QString kHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config>");

// setProperty returns false for a name the class does not declare, so a misspelled key fails the
// row with the key as its message instead of being ignored. QVERIFY2 here returns only from apply,
// so the caller still reaches its own comparison after a failure.
void apply(QObject* object, const QVariantMap& properties)
{
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        QVERIFY2(object->setProperty(qPrintable(it.key()), it.value()), qPrintable(it.key()));
}

// Static-address fields shared by the IPFIX rows. Each caller gets its own copy and adds enable
// and proxy keys; the lower-case row also overrides lanType.
QVariantMap fixedAddress()
{
    return {{QStringLiteral("lanType"), QStringLiteral("IPFIX")},
            {QStringLiteral("lanIP"), QStringLiteral("10.0.0.5")},
            {QStringLiteral("lanMask"), QStringLiteral("255.0.0.0")},
            {QStringLiteral("lanGW"), QStringLiteral("10.0.0.1")},
            {QStringLiteral("lanDNS1"), QStringLiteral("8.8.8.8")},
            {QStringLiteral("lanDNS2"), QStringLiteral("8.8.4.4")}};
}
} // namespace

class TestLanConfig : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void packToXml_data();
    void packToXml();
    void settersEmitOnlyOnChange();
    void priorityAlwaysLogs();
};

// A bare LanConfig holds empty strings and is disabled, so packToXml gives an empty string rather
// than a header with no fields.
void TestLanConfig::initialState()
{
    LanConfig lan;
    QCOMPARE(lan.lanType(), QString());
    QCOMPARE(lan.proxyPassWord(), QString());
    QCOMPARE(lan.enable(), false);
    QCOMPARE(lan.packToXml(), QString());
}

void TestLanConfig::packToXml_data()
{
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QString>("expected");

    // lanIP and every proxy field are set but the proxy kind is 0, so none of them may appear:
    // only tipoInter, tipoLan and proxy are written.
    QVariantMap dhcp{{QStringLiteral("enable"), true},
                     {QStringLiteral("lanType"), QStringLiteral("DHCP")},
                     {QStringLiteral("lanIP"), QStringLiteral("10.0.0.5")},
                     {QStringLiteral("proxy"), 0},
                     {QStringLiteral("proxyIP"), QStringLiteral("10.0.0.9")},
                     {QStringLiteral("proxyUser"), QStringLiteral("u")},
                     {QStringLiteral("proxyPassWord"), QStringLiteral("p")}};
    QTest::newRow("DHCP without proxy")
        << dhcp
        << kHead + QStringLiteral("<tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan><proxy>0</proxy></config>");

    QVariantMap ipfix = fixedAddress();
    ipfix.insert(QStringLiteral("enable"), true);
    // Kind 2 writes proxy_ip and proxy_porta but neither user nor password, even though both are
    // set. The port 03128 is written with its leading zero kept.
    ipfix.insert(QStringLiteral("proxy"), 2);
    ipfix.insert(QStringLiteral("proxyIP"), QStringLiteral("192.168.0.10"));
    ipfix.insert(QStringLiteral("proxyPort"), QStringLiteral("03128"));
    ipfix.insert(QStringLiteral("proxyUser"), QStringLiteral("ignored"));
    ipfix.insert(QStringLiteral("proxyPassWord"), QStringLiteral("ignored"));
    QTest::newRow("IPFIX with transparent proxy")
        << ipfix
        << kHead + QStringLiteral("<tipoInter>ETHE</tipoInter><tipoLan>IPFIX</tipoLan><lanIP>10.0.0.5</lanIP>"
                                  "<lanMask>255.0.0.0</lanMask><lanGW>10.0.0.1</lanGW><lanDNS1>8.8.8.8</lanDNS1>"
                                  "<lanDNS2>8.8.4.4</lanDNS2><proxy>2</proxy><proxy_ip>192.168.0.10</proxy_ip>"
                                  "<proxy_porta>03128</proxy_porta></config>");

    QVariantMap proxy1{{QStringLiteral("enable"), true},
                       {QStringLiteral("lanType"), QStringLiteral("DHCP")},
                       {QStringLiteral("proxy"), 1},
                       {QStringLiteral("proxyIP"), QStringLiteral("proxy.loja")},
                       {QStringLiteral("proxyPort"), QStringLiteral("8080")},
                       {QStringLiteral("proxyUser"), QStringLiteral("joão&<cia>")},
                       {QStringLiteral("proxyPassWord"), QStringLiteral("a&b<c\"d")}};
    // Kind 1 also writes user and password, with &, <, > and the double quote turned into
    // entities; the non-ASCII letter passes through unchanged.
    QTest::newRow("proxy with configuration, escaped credentials")
        << proxy1
        << kHead + QStringLiteral("<tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan><proxy>1</proxy>"
                                  "<proxy_ip>proxy.loja</proxy_ip><proxy_porta>8080</proxy_porta>"
                                  "<proxy_user>joão&amp;&lt;cia&gt;</proxy_user>"
                                  "<proxy_senha>a&amp;b&lt;c&quot;d</proxy_senha></config>");

    QVariantMap lowerCase = fixedAddress();
    lowerCase.insert(QStringLiteral("enable"), true);
    // Lower-case ipfix does not count as the static type, so the address fields set by
    // fixedAddress are dropped, while the text itself is written as given.
    lowerCase.insert(QStringLiteral("lanType"), QStringLiteral("ipfix"));
    QTest::newRow("IPFIX test is case-sensitive")
        << lowerCase
        << kHead + QStringLiteral("<tipoInter>ETHE</tipoInter><tipoLan>ipfix</tipoLan><proxy>0</proxy></config>");

    // "0" is the type a fresh store yields; it is written verbatim and, like DHCP, brings no
    // address fields.
    QVariantMap storeDefault{{QStringLiteral("enable"), true}, {QStringLiteral("lanType"), QStringLiteral("0")}};
    QTest::newRow("store default type")
        << storeDefault
        << kHead + QStringLiteral("<tipoInter>ETHE</tipoInter><tipoLan>0</tipoLan><proxy>0</proxy></config>");

    // Kind 3 is still written in the proxy element, but since it is neither 1 nor 2, proxy_ip is
    // left out.
    QVariantMap unknownProxy{{QStringLiteral("enable"), true},
                             {QStringLiteral("lanType"), QStringLiteral("DHCP")},
                             {QStringLiteral("proxy"), 3},
                             {QStringLiteral("proxyIP"), QStringLiteral("1.2.3.4")}};
    QTest::newRow("proxy kind out of range")
        << unknownProxy
        << kHead + QStringLiteral("<tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan><proxy>3</proxy></config>");

    // Copied after the IPFIX row got its proxy keys, so only enable differs; disabling empties the
    // whole output whatever the other fields hold.
    QVariantMap disabled = ipfix;
    disabled.insert(QStringLiteral("enable"), false);
    QTest::newRow("disabled") << disabled << QString();
}

// Each row builds a new object so nothing carries over from earlier rows. The last check keeps the
// document on one line.
void TestLanConfig::packToXml()
{
    QFETCH(QVariantMap, properties);
    QFETCH(QString, expected);
    LanConfig lan;
    apply(&lan, properties);
    QCOMPARE(lan.packToXml(), expected);
    QVERIFY(!lan.packToXml().contains(QLatin1Char('\n')));
}

// Each setter is called twice with one value, and only the first call may emit, carrying the new
// value. setEnable(false) on an object that is already disabled emits nothing, so the single
// enable signal comes from setEnable(true).
void TestLanConfig::settersEmitOnlyOnChange()
{
    LanConfig lan;
    QSignalSpy typeSpy(&lan, &LanConfig::lanTypeChanged);
    QSignalSpy proxySpy(&lan, &LanConfig::proxyChanged);
    QSignalSpy passwordSpy(&lan, &LanConfig::proxyPassWordChanged);
    QSignalSpy enableSpy(&lan, &LanConfig::enableChanged);

    lan.setLanType(QStringLiteral("DHCP"));
    lan.setLanType(QStringLiteral("DHCP"));
    lan.setProxy(1);
    lan.setProxy(1);
    lan.setProxyPassWord(QStringLiteral("x"));
    lan.setProxyPassWord(QStringLiteral("x"));
    lan.setEnable(false);
    lan.setEnable(true);

    QCOMPARE(typeSpy.count(), 1);
    QCOMPARE(typeSpy.at(0).at(0).toString(), QStringLiteral("DHCP"));
    QCOMPARE(proxySpy.count(), 1);
    QCOMPARE(proxySpy.at(0).at(0).toInt(), 1);
    QCOMPARE(passwordSpy.count(), 1);
    QCOMPARE(enableSpy.count(), 1);
}

// Every setPriority call writes a debug line ending in the value, even a repeated one, while
// priorityChanged fires only the first time. Each ignoreMessage expects exactly one message, so
// one is needed before each call.
void TestLanConfig::priorityAlwaysLogs()
{
    LanConfig lan;
    QSignalSpy spy(&lan, &LanConfig::priorityChanged);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("setPriority.* 2$")));
    lan.setPriority(2);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("setPriority.* 2$")));
    lan.setPriority(2);
    QCOMPARE(spy.count(), 1);
}

QTEST_GUILESS_MAIN(TestLanConfig)
#include "tst_lanconfig.moc"
