#include "app/qmlregistration.h"
#include "connectivity/servertest.h"
#include "settings/register.h"
#include "localwebserver.h"
#include "profile.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Two self-signed certificates for 127.0.0.1, valid 2000-2100. The test trusts the first one
// only, so the second one stands for a server whose certificate cannot be verified.
const char TrustedCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkzCCATmgAwIBAgIBATAKBggqhkjOPQQDAjAqMRIwEAYDVQQDDAkxMjcuMC4w
LjExFDASBgNVBAoMC09ydm8gdGVzdCBhMCAXDTAwMDEwMTAwMDAwMFoYDzIxMDAw
MTAxMDAwMDAwWjAqMRIwEAYDVQQDDAkxMjcuMC4wLjExFDASBgNVBAoMC09ydm8g
dGVzdCBhMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAErDnBBIPzFcQKuu0zfK9N
1ECiwVF3Wpu1PHLfjhCQ3z4izKEhri/OIo4oAV4Vy7TurkBZ+mfD3d2Ywj/yc5xC
U6NOMEwwDwYDVR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhv
c3QwHQYDVR0OBBYEFK0H2H5wxlosn7oJ77BZrTVOuFgLMAoGCCqGSM49BAMCA0gA
MEUCIEaAu4Zyc0lVlbaSuu0ekYmLEsoPaSL/T85PRBi8ipGLAiEA5oYGdM3P8LNp
DOzSfkbcWTv8H/u5W8t1LAQ4wAzv8yM=
-----END CERTIFICATE-----
)";
const char TrustedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg0gV9W/G9FEIGkqeS
LrwAreshmaBYLGXl234NUPqvUruhRANCAASsOcEEg/MVxAq67TN8r03UQKLBUXda
m7U8ct+OEJDfPiLMoSGuL84ijigBXhXLtO6uQFn6Z8Pd3ZjCP/JznEJT
-----END PRIVATE KEY-----
)";
const char UntrustedCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkjCCATmgAwIBAgIBATAKBggqhkjOPQQDAjAqMRIwEAYDVQQDDAkxMjcuMC4w
LjExFDASBgNVBAoMC09ydm8gdGVzdCBiMCAXDTAwMDEwMTAwMDAwMFoYDzIxMDAw
MTAxMDAwMDAwWjAqMRIwEAYDVQQDDAkxMjcuMC4wLjExFDASBgNVBAoMC09ydm8g
dGVzdCBiMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE9u6PsIQnMRcAtBB7iQ+2
ocj1bTU7Fk12sq2Oz0i/81VMJtSQ8Q6MqFEZcFpoayHa/hbL/Gm3viPaNIfaJOud
FqNOMEwwDwYDVR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhv
c3QwHQYDVR0OBBYEFAvJNJbou2ODpOfeQOaSHE55SbnlMAoGCCqGSM49BAMCA0cA
MEQCIBS0ch1bDN+7HzQ5wzPJAPw+cZUxxQK+C75MY0rIcf9lAiBZhse1n9R1K7p3
lxTTTwqXhp21OMVTm1VRcMzGebCzfw==
-----END CERTIFICATE-----
)";
const char UntrustedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgJfDNKYcUBFeupAqX
hUkRRiOQamDZBTFjRNkZZ2Ot0OmhRANCAAT27o+whCcxFwC0EHuJD7ahyPVtNTsW
TXayrY7PSL/zVUwm1JDxDoyoURlwWmhrIdr+Fsv8abe+I9o0h9ok650W
-----END PRIVATE KEY-----
)";

const QString SaoPaulo = QStringLiteral("35 - SP - SÃO PAULO");
const QString Ceara = QStringLiteral("23 - CE - CEARÁ");
const QByteArray SpRequest = "GET /CfeServicoNacional/CfeServicoNacional.asmx?WSDL HTTP/1.1";
const QByteArray CeRequest = "GET /cfews/cfeServicoNacional.asmx?WSDL HTTP/1.1";

QSslCertificate certificate(const char* pem)
{
    return QSslCertificate(QByteArray(pem), QSsl::Pem);
}

QSslKey key(const char* pem)
{
    return QSslKey(QByteArray(pem), QSsl::Ec, QSsl::Pem);
}

void runCheck(ServerTest& test)
{
    QVERIFY(QMetaObject::invokeMethod(&test, "run", Qt::DirectConnection));
}
} // namespace

class TestServerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void defaults();
    void serviceUrl_data();
    void serviceUrl();
    void outcome_data();
    void outcome();
    void storedUfPicksService_data();
    void storedUfPicksService();
    void limitCutsSilentServer();
    void twoSuccessesNotifyOnce();
    void destroyedWhileRequestRuns();
    void qmlInstance();

private:
    OrvoTest::Profile m_profile;
};

void TestServerTest::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();

    if (QSslSocket::supportsSsl()) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = config.caCertificates();
        authorities.append(certificate(TrustedCertificate));
        config.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(config);
        QVERIFY(!key(TrustedKey).isNull());
        QVERIFY(!key(UntrustedKey).isNull());
    }
}

void TestServerTest::init()
{
    Register::saveUfFed(SaoPaulo);
}

void TestServerTest::defaults()
{
    ServerTest test;
    QCOMPARE(test.spHost(), QStringLiteral("wssatsp.fazenda.sp.gov.br"));
    QCOMPARE(test.ceHost(), QStringLiteral("cfe.sefaz.ce.gov.br"));
    QCOMPARE(test.spPort(), 443);
    QCOMPARE(test.cePort(), 443);
    QCOMPARE(test.timeLimit(), 7000);
    QCOMPARE(test.interval(), 10000);
    QVERIFY(!test.available());
}

void TestServerTest::serviceUrl_data()
{
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QString>("url");

    const QString sp = QStringLiteral("https://wssatsp.fazenda.sp.gov.br:443/CfeServicoNacional/"
                                      "CfeServicoNacional.asmx?WSDL");
    const QString ce = QStringLiteral("https://cfe.sefaz.ce.gov.br:443/cfews/cfeServicoNacional.asmx?WSDL");
    const QString none = QStringLiteral("https://.asmx?WSDL");

    QTest::newRow("São Paulo") << SaoPaulo << sp;
    QTest::newRow("Ceará") << Ceara << ce;
    QTest::newRow("Espírito Santo holds no ' SP '") << QStringLiteral("32 - ES - ESPÍRITO SANTO") << none;
    QTest::newRow("Minas Gerais") << QStringLiteral("31 - MG - MINAS GERAIS") << none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("lower case") << QStringLiteral("35 - sp - são paulo") << none;
    QTest::newRow("no blanks") << QStringLiteral("35-SP-SÃO PAULO") << none;
    QTest::newRow("CE tested first") << QStringLiteral("23 - CE - SP - ?") << ce;
}

void TestServerTest::serviceUrl()
{
    QFETCH(QString, uf);
    ServerTest test;
    QTEST(test.serviceUrl(uf), "url");

    test.setSpHost(QStringLiteral("127.0.0.1"));
    test.setSpPort(8443);
    QCOMPARE(test.serviceUrl(SaoPaulo),
             QStringLiteral("https://127.0.0.1:8443/CfeServicoNacional/CfeServicoNacional.asmx?WSDL"));
}

void TestServerTest::outcome_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("available");

    QTest::newRow("trusted certificate, answered") << "trusted" << true;
    QTest::newRow("certificate error") << "untrusted" << true;
    QTest::newRow("refused") << "refused" << false;
    QTest::newRow("plain HTTP listener that never answers") << "silent" << false;
    QTest::newRow("TLS listener that never answers") << "silent tls" << false;
}

void TestServerTest::outcome()
{
    QFETCH(QString, server);
    QFETCH(bool, available);
    if (server != QLatin1String("refused") && server != QLatin1String("silent") && !QSslSocket::supportsSsl())
        QSKIP("no TLS support in this Qt build");

    LocalWebServer web(server.startsWith(QLatin1String("silent")) ? LocalWebServer::Hang : LocalWebServer::Answer);
    QVERIFY(web.isListening());
    if (server == QLatin1String("trusted") || server == QLatin1String("silent tls"))
        web.setTls(certificate(TrustedCertificate), key(TrustedKey));
    else if (server == QLatin1String("untrusted"))
        web.setTls(certificate(UntrustedCertificate), key(UntrustedKey));
    quint16 port = web.serverPort();
    if (server == QLatin1String("refused"))
        web.close(); // nothing listens there any more

    ServerTest test;
    test.setSpHost(QStringLiteral("127.0.0.1"));
    test.setSpPort(port);
    test.setTimeLimit(300);
    test.setAvailable(!available);
    QSignalSpy spy(&test, &ServerTest::availableChanged);

    runCheck(test);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), available);
    QCOMPARE(test.available(), available);
    if (server == QLatin1String("trusted"))
        QCOMPARE(web.requestLines(), QList<QByteArray>{SpRequest});
    if (server == QLatin1String("untrusted"))
        QCOMPARE(web.answers(), 0); // the channel failed before any request was sent
}

void TestServerTest::storedUfPicksService_data()
{
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("São Paulo") << SaoPaulo << SpRequest;
    QTest::newRow("Ceará") << Ceara << CeRequest;
    QTest::newRow("Bahia: no service") << QStringLiteral("29 - BA - BAHIA") << QByteArray();
    QTest::newRow("nothing stored") << QString() << QByteArray();
}

void TestServerTest::storedUfPicksService()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS support in this Qt build");
    QFETCH(QString, uf);
    QFETCH(QByteArray, request);
    Register::saveUfFed(uf);

    LocalWebServer web;
    web.setTls(certificate(TrustedCertificate), key(TrustedKey));
    ServerTest test;
    for (const char* property : {"spHost", "ceHost"})
        test.setProperty(property, QStringLiteral("127.0.0.1"));
    test.setSpPort(web.serverPort());
    test.setCePort(web.serverPort());
    test.setTimeLimit(2000);
    test.setAvailable(request.isEmpty());
    QSignalSpy spy(&test, &ServerTest::availableChanged);

    runCheck(test);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(test.available(), !request.isEmpty());
    if (request.isEmpty())
        QCOMPARE(web.connections(), 0);
    else
        QCOMPARE(web.requestLines(), QList<QByteArray>{request});
}

void TestServerTest::limitCutsSilentServer()
{
    LocalWebServer web(LocalWebServer::Hang);
    ServerTest test;
    test.setSpHost(QStringLiteral("127.0.0.1"));
    test.setSpPort(web.serverPort());
    test.setTimeLimit(1500);
    test.setAvailable(true);
    QSignalSpy spy(&test, &ServerTest::availableChanged);

    runCheck(test);
    QTRY_COMPARE(web.connections(), 1);
    QTest::qWait(100);
    QCOMPARE(spy.count(), 0); // still waiting within the limit
    QTRY_COMPARE(spy.count(), 1);
    QVERIFY(!test.available());
}

void TestServerTest::twoSuccessesNotifyOnce()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS support in this Qt build");
    LocalWebServer web;
    web.setTls(certificate(TrustedCertificate), key(TrustedKey));
    ServerTest test;
    test.setSpHost(QStringLiteral("127.0.0.1"));
    test.setSpPort(web.serverPort());
    QSignalSpy spy(&test, &ServerTest::availableChanged);

    test.setInterval(50); // the periodic check itself, not a direct call
    QTRY_VERIFY(web.answers() >= 3);
    test.setInterval(60000);
    QTest::qWait(100);
    QCOMPARE(spy.count(), 1);
    QVERIFY(test.available());
}

void TestServerTest::destroyedWhileRequestRuns()
{
    LocalWebServer web(LocalWebServer::Hang);
    {
        ServerTest test;
        test.setSpHost(QStringLiteral("127.0.0.1"));
        test.setSpPort(web.serverPort());
        test.setTimeLimit(100);
        runCheck(test);
        QTRY_COMPARE(web.connections(), 1);
    }
    // The watchdog of the dropped request must not fire into freed objects.
    QTest::qWait(200);
}

void TestServerTest::qmlInstance()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS support in this Qt build");
    registerQmlTypes();
    LocalWebServer web;
    web.setTls(certificate(TrustedCertificate), key(TrustedKey));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import ServerTest 1.0\n"
                                     "ServerTest { spHost: \"127.0.0.1\"; spPort: %1; interval: 50 }")
                          .arg(web.serverPort())
                          .toUtf8(),
                      QUrl());
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QTRY_VERIFY(object->property("available").toBool());
    QCOMPARE(web.requestLines().value(0), SpRequest);
}

QTEST_GUILESS_MAIN(TestServerTest)
#include "tst_servertest.moc"
