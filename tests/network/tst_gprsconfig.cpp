/*
 * Tests GprsConfig. packToXml gives an empty string until the config is enabled, and then a fixed
 * XML layout holding the phone, APN, user and password. Each setter emits its change signal only
 * when the value differs.
 */
#include "network/gprsconfig.h"

#include <QSignalSpy>
#include <QtTest>

class TestGprsConfig : public QObject
{
    Q_OBJECT

private slots:
    void packToXml_data();
    void packToXml();
    void settersEmitOnlyOnChange();
};

void TestGprsConfig::packToXml_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("apn");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");

    // Every expected document starts with this head. tipoInter, tipoLan and proxy keep the same
    // values whatever is set.
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config>");
    QTest::newRow("plain") << QStringLiteral("11999990000") << QStringLiteral("zap.vivo.com.br")
                           << QStringLiteral("vivo") << QStringLiteral("vivo")
                           << head + QStringLiteral("<tipoInter>GPR1</tipoInter><tipoLan>DHCP</tipoLan>"
                                                    "<phone>11999990000</phone><APN>zap.vivo.com.br</APN>"
                                                    "<usuario>vivo</usuario><senha>vivo</senha>"
                                                    "<proxy>0</proxy></config>");
    // APN, user and password are XML-escaped (& becomes &amp;, a quote becomes &quot;, < becomes
    // &lt;), while the phone is written as given, so "<1&2>" stays raw.
    QTest::newRow("escaped, phone not") << QStringLiteral("<1&2>") << QStringLiteral("a&b") << QStringLiteral("\"u\"")
                                        << QStringLiteral("p<w")
                                        << head + QStringLiteral("<tipoInter>GPR1</tipoInter><tipoLan>DHCP</tipoLan>"
                                                                 "<phone><1&2></phone><APN>a&amp;b</APN>"
                                                                 "<usuario>&quot;u&quot;</usuario><senha>p&lt;w</senha>"
                                                                 "<proxy>0</proxy></config>");
}

void TestGprsConfig::packToXml()
{
    QFETCH(QString, phone);
    QFETCH(QString, apn);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);

    GprsConfig gprs;
    // A fresh config packs to nothing. setEnable(true) comes first, so that the later comparison
    // sees the full document.
    QCOMPARE(gprs.packToXml(), QString());
    gprs.setEnable(true);
    gprs.setCellPhone(phone);
    gprs.setApn(apn);
    gprs.setUser(user);
    gprs.setPassword(password);
    QCOMPARE(gprs.packToXml(), expected);
}

void TestGprsConfig::settersEmitOnlyOnChange()
{
    GprsConfig gprs;
    QSignalSpy apnSpy(&gprs, &GprsConfig::apnChanged);
    QSignalSpy passwordSpy(&gprs, &GprsConfig::passwordChanged);
    // Each setter is called twice with the same value, so a single signal each shows the repeat
    // was ignored. The signal carries the new value.
    gprs.setApn(QStringLiteral(".com"));
    gprs.setApn(QStringLiteral(".com"));
    gprs.setPassword(QStringLiteral("0"));
    gprs.setPassword(QStringLiteral("0"));
    QCOMPARE(apnSpy.count(), 1);
    QCOMPARE(apnSpy.at(0).at(0).toString(), QStringLiteral(".com"));
    QCOMPARE(passwordSpy.count(), 1);
}

QTEST_GUILESS_MAIN(TestGprsConfig)
#include "tst_gprsconfig.moc"
