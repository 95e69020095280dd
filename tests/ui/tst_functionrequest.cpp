/*
 * Checks what FunctionRequest::build and changeCode return for each function of the functions
 * page: a map with the fiscal code to send, the pipe-separated data, and a refusal text that is
 * empty when the request can go. One Settings and one NetworkConfig are created in initTestCase
 * and shared by every test. init puts them back to an active SP unit with a DHCP LAN, so each test
 * changes only what it checks. The state picks between the SAT and MF-e variants or refuses.
 * Whether the unit is active decides which access code is sent. Text carrying a separator or
 * control character, in any field that would be sent, refuses the whole request with code NONE and
 * no data.
 */
#include "fiscal/fiscalcode.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "network/wificonfig.h"
#include "settings/settings.h"
#include "ui/functionrequest.h"
#include "orvotest.h"
#include "profile.h"

#include <QtTest>

namespace {
const QString kCode = QStringLiteral("12345678");
// As the settings form leaves them: with the mask's punctuation.
const QString kCnpj = QStringLiteral("61.099.008/0001-41");
const QString kCnpjSH = QStringLiteral("16.716.114/0001-72");
// Digits only: the expected data shows build strips the mask's punctuation.
const QString kCnpjDigits = QStringLiteral("61099008000141");
const QString kCnpjSHDigits = QStringLiteral("16716114000172");
// A 344-character signature, sent unchanged as the last field of Vinculação.
const QString kSignature = QString(344, QLatin1Char('A'));
const QString kSp = QStringLiteral("35 - SP - SÃO PAULO");
const QString kCe = QStringLiteral("23 - CE - CEARÁ");
const QString kRj = QStringLiteral("33 - RJ - RIO DE JANEIRO");
} // namespace

// What each button of the functions page sends, built from the module settings and the network
// configuration of a sandboxed profile.
class TestFunctionRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eachButtonSendsItsCodeAndData_data();
    void eachButtonSendsItsCodeAndData();
    void stateDecidesTheVariant_data();
    void stateDecidesTheVariant();
    void changeCodeTakesTheChosenType_data();
    void changeCodeTakesTheChosenType();
    void withoutSettingsNothingIsSent();
    void textThatWouldCutTheFieldsIsRefused_data();
    void textThatWouldCutTheFieldsIsRefused();

private:
    OrvoTest::Profile m_profile;
    Settings* m_settings = nullptr;
    NetworkConfig* m_network = nullptr;
    // The settings and network are attached once; every test then builds through this one object.
    FunctionRequest* m_request = nullptr;
};

void TestFunctionRequest::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.isolate();
    m_settings = new Settings(this);
    m_network = new NetworkConfig(this);
    m_request = new FunctionRequest(this);
    m_request->setSettings(m_settings);
    m_request->setNetwork(m_network);
}

void TestFunctionRequest::init()
{
    // Reset before every test, because data rows change the state, the active flag and the
    // activation code.
    m_settings->setCertificateType(QStringLiteral("1 - AC-SAT"));
    m_settings->setActivateCode(kCode);
    m_settings->setCnpj(kCnpj);
    m_settings->setCnpjSH(kCnpjSH);
    m_settings->setCnpjSignature(kSignature);
    m_settings->setUfName(kSp);
    m_settings->setActive(true);
    // A DHCP LAN, so the LAN document in the network rows has a definite content.
    m_network->lanConfig()->setEnable(true);
    m_network->lanConfig()->setLanType(QStringLiteral("DHCP"));
}

void TestFunctionRequest::eachButtonSendsItsCodeAndData_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");

    // Certificate type number, code, CNPJ digits, then the state number from the state name:
    // "1|12345678|61099008000141|35".
    QTest::newRow("Ativar") << int(FunctionRequest::Activate) << int(FiscalCode::ATIVAR_SAT)
                            << QStringLiteral("1|%1|%2|35").arg(kCode, kCnpjDigits);
    // Consult sends no data at all.
    QTest::newRow("Consultar") << int(FunctionRequest::Consult) << int(FiscalCode::CONSULTAR_SAT) << QString();
    // Most of the functions send only the activation code.
    QTest::newRow("Estado Operacional") << int(FunctionRequest::OperationalStatus)
                                        << int(FiscalCode::CONSULTA_STATUS_OP) << kCode;
    QTest::newRow("Teste Fim a Fim") << int(FunctionRequest::EndToEnd) << int(FiscalCode::TESTE_FIM_A_FIM) << kCode;
    // Three fields: the two CNPJs are written back to back, the software house's first.
    QTest::newRow("Vinculação") << int(FunctionRequest::Link) << int(FiscalCode::ASSOCIAR_ASSINATURA)
                                << QStringLiteral("%1|%2%3|%4").arg(kCode, kCnpjSHDigits, kCnpjDigits, kSignature);
    QTest::newRow("Bloquear") << int(FunctionRequest::Block) << int(FiscalCode::BLOQUEAR_SAT) << kCode;
    QTest::newRow("Desbloquear") << int(FunctionRequest::Unblock) << int(FiscalCode::DESBLOQUEAR_SAT) << kCode;
    QTest::newRow("Atualizar") << int(FunctionRequest::Update) << int(FiscalCode::ATUALIZAR_SOFTWARE) << kCode;
    QTest::newRow("Consultar Sessão") << int(FunctionRequest::SessionQuery) << int(FiscalCode::CONSULTAR_NUM_SESSAO)
                                      << kCode;
    QTest::newRow("Última Sessão Fiscal")
        << int(FunctionRequest::LastFiscalSession) << int(FiscalCode::CONSULTAR_ULTIMA_SESSAO_FISCAL) << kCode;
}

void TestFunctionRequest::eachButtonSendsItsCodeAndData()
{
    QFETCH(int, operation);
    QFETCH(int, code);
    QFETCH(QString, data);
    // build takes the operation as a plain int, which is why the rows store it as int.
    const QVariantMap request = m_request->build(operation);
    QCOMPARE(request.value(QStringLiteral("refusal")).toString(), QString());
    QCOMPARE(request.value(QStringLiteral("code")).toInt(), code);
    QCOMPARE(request.value(QStringLiteral("data")).toString(), data);
}

// Columns: the state, the active flag, the operation, the expected fiscal code, the expected first
// field, and which network document follows it ("lan", "all" or none).
void TestFunctionRequest::stateDecidesTheVariant_data()
{
    QTest::addColumn<QString>("uf");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("accessCode");
    QTest::addColumn<QString>("document");

    const QString lan = QStringLiteral("lan");
    const QString all = QStringLiteral("all");
    QTest::newRow("SP status") << kSp << true << int(FunctionRequest::OperationalStatus)
                               << int(FiscalCode::CONSULTA_STATUS_OP) << kCode << QString();
    QTest::newRow("CE status") << kCe << true << int(FunctionRequest::OperationalStatus)
                               << int(FiscalCode::CONSULTA_STATUS_OP_MFE) << kCode << QString();
    // An inactive unit sends a fixed code instead of the stored activation code.
    QTest::newRow("SP status, not active")
        << kSp << false << int(FunctionRequest::OperationalStatus) << int(FiscalCode::CONSULTA_STATUS_OP)
        << QStringLiteral("73519246") << QString();
    // RJ and an empty state have no variant of these functions, so the code is NONE.
    QTest::newRow("RJ status") << kRj << true << int(FunctionRequest::OperationalStatus) << int(FiscalCode::NONE)
                               << QString() << QString();
    QTest::newRow("no state status") << QString() << true << int(FunctionRequest::OperationalStatus)
                                     << int(FiscalCode::NONE) << QString() << QString();
    // SP sends only the LAN document; CE sends the whole network's document.
    QTest::newRow("SP network") << kSp << true << int(FunctionRequest::ConfigureNetwork) << int(FiscalCode::CONFIG_REDE)
                                << kCode << lan;
    QTest::newRow("CE network") << kCe << true << int(FunctionRequest::ConfigureNetwork)
                                << int(FiscalCode::CONFIG_REDE_MFE) << kCode << all;
    QTest::newRow("CE network, not active") << kCe << false << int(FunctionRequest::ConfigureNetwork)
                                            << int(FiscalCode::CONFIG_REDE_MFE) << QStringLiteral("73519246") << all;
    QTest::newRow("RJ network") << kRj << true << int(FunctionRequest::ConfigureNetwork) << int(FiscalCode::NONE)
                                << QString() << QString();
}

void TestFunctionRequest::stateDecidesTheVariant()
{
    QFETCH(QString, uf);
    QFETCH(bool, active);
    QFETCH(int, operation);
    QFETCH(int, code);
    QFETCH(QString, accessCode);
    QFETCH(QString, document);
    m_settings->setUfName(uf);
    m_settings->setActive(active);

    const QVariantMap request = m_request->build(operation);
    QCOMPARE(request.value(QStringLiteral("code")).toInt(), code);
    const QString data = request.value(QStringLiteral("data")).toString();
    const QString refusal = request.value(QStringLiteral("refusal")).toString();
    // A refused request has empty data, and its refusal names the two states that have the
    // function.
    if (code == FiscalCode::NONE) {
        // Nothing to send: the technician is told which states the function needs.
        QVERIFY(data.isEmpty());
        QVERIFY2(refusal.contains(QStringLiteral("SP (SAT) ou CE (MF-e)")), qPrintable(refusal));
        return;
    }
    QCOMPARE(refusal, QString());
    // The first field is the access code. section(…, 1) keeps everything after the first pipe, so
    // the XML is compared whole even if it has pipes of its own.
    QCOMPARE(data.section(QLatin1Char('|'), 0, 0), accessCode);
    if (document == QLatin1String("lan"))
        QCOMPARE(data.section(QLatin1Char('|'), 1), m_network->lanConfig()->packToXml());
    else if (document == QLatin1String("all"))
        QCOMPARE(data.section(QLatin1Char('|'), 1), m_network->packToXml());
    else
        QCOMPARE(data, accessCode);
}

void TestFunctionRequest::changeCodeTakesTheChosenType_data()
{
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("type");
    // The leading number of the chosen text is what is sent: "1 - Código de Ativação" gives "1".
    QTest::newRow("activation code") << "1 - Código de Ativação"
                                     << "1";
    QTest::newRow("emergency code") << "2 - Código de Ativação de Emergência"
                                    << "2";
}

void TestFunctionRequest::changeCodeTakesTheChosenType()
{
    QFETCH(QString, typeText);
    QFETCH(QString, type);
    const QVariantMap request =
        m_request->changeCode(typeText, QStringLiteral("novo-codigo"), QStringLiteral("novo-codigo"));
    QCOMPARE(request.value(QStringLiteral("code")).toInt(), int(FiscalCode::TROCA_COD_ATIVACAO));
    // Current code, type, new code and confirmation: "12345678|1|novo-codigo|novo-codigo".
    QCOMPARE(request.value(QStringLiteral("data")).toString(),
             QStringLiteral("%1|%2|novo-codigo|novo-codigo").arg(kCode, type));
}

void TestFunctionRequest::withoutSettingsNothingIsSent()
{
    FunctionRequest request;
    // A NetworkConfig passed as the settings leaves settings() null.
    request.setSettings(m_network); // not the settings object: refused, not misread
    QCOMPARE(request.settings(), nullptr);
    const QVariantMap built = request.build(FunctionRequest::Activate);
    // With no settings, build refuses with code NONE and a refusal text, and accessCode falls back
    // to kPlaceholderCode.
    QCOMPARE(built.value(QStringLiteral("code")).toInt(), int(FiscalCode::NONE));
    QVERIFY(!built.value(QStringLiteral("refusal")).toString().isEmpty());
    QCOMPARE(request.accessCode(), FunctionRequest::kPlaceholderCode);
}

// "where" names the field that carries the bad text; an operation of -1 means changeCode is called
// instead of build.
void TestFunctionRequest::textThatWouldCutTheFieldsIsRefused_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("operation");

    const QString pipe = QStringLiteral("1234|5678");
    const QString tab = QStringLiteral("1234\t5678");
    QTest::newRow("activation code, |") << "code" << pipe << int(FunctionRequest::Activate);
    QTest::newRow("activation code, tab") << "code" << tab << int(FunctionRequest::Block);
    QTest::newRow("activation code, line break")
        << "code" << QStringLiteral("12345678\n") << int(FunctionRequest::Link);
    QTest::newRow("access code once active") << "code" << pipe << int(FunctionRequest::OperationalStatus);
    QTest::newRow("proxy password") << "proxy" << pipe << int(FunctionRequest::ConfigureNetwork);
    QTest::newRow("Wi-Fi key") << "wifi" << tab << int(FunctionRequest::ConfigureNetwork);
    QTest::newRow("cellular password") << "gprs" << pipe << int(FunctionRequest::ConfigureNetwork);
    QTest::newRow("new code") << "new" << pipe << -1;
    // A control character other than tab or line break is refused as well.
    QTest::newRow("confirmation") << "confirmation" << QStringLiteral("abc\u0001def") << -1;
}

void TestFunctionRequest::textThatWouldCutTheFieldsIsRefused()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(int, operation);

    // CE, so the status and network functions have a variant and the network request carries the
    // whole document, Wi-Fi and cellular included.
    m_settings->setUfName(kCe);
    if (where == QLatin1String("code"))
        m_settings->setActivateCode(text);
    LanConfig* lan = m_network->lanConfig();
    // Proxy, Wi-Fi and cellular are switched on so their secrets go into the document; each holds
    // the bad text only when it is the field under test.
    lan->setProxy(1);
    lan->setProxyPassWord(where == QLatin1String("proxy") ? text : QStringLiteral("proxy-senha"));
    m_network->wifiConfig()->setEnable(true);
    m_network->wifiConfig()->setCode(where == QLatin1String("wifi") ? text : QStringLiteral("wifi-senha"));
    m_network->gprsConfig()->setEnable(true);
    m_network->gprsConfig()->setPassword(where == QLatin1String("gprs") ? text : QStringLiteral("gprs-senha"));

    const QVariantMap request =
        operation >= 0 ? m_request->build(operation)
                       : m_request->changeCode(QStringLiteral("1 - Código de Ativação"),
                                               where == QLatin1String("new") ? text : QStringLiteral("novo-codigo"),
                                               where == QLatin1String("new") ? QStringLiteral("novo-codigo") : text);
    // Refused as a whole: code NONE, no data, and a refusal saying which text cannot have the
    // character.
    QCOMPARE(request.value(QStringLiteral("code")).toInt(), int(FiscalCode::NONE));
    QVERIFY(request.value(QStringLiteral("data")).toString().isEmpty());
    const QString refusal = request.value(QStringLiteral("refusal")).toString();
    QVERIFY2(refusal.contains(QStringLiteral("não pode ter")), qPrintable(refusal));

    // The same texts without the character go through.
    lan->setProxy(0);
    m_network->wifiConfig()->setEnable(false);
    m_network->gprsConfig()->setEnable(false);
    m_settings->setActivateCode(kCode);
    // The changeCode rows are not rebuilt here, since their bad text is passed straight to the
    // call.
    if (operation >= 0)
        QVERIFY(m_request->build(operation).value(QStringLiteral("refusal")).toString().isEmpty());
}

QTEST_GUILESS_MAIN(TestFunctionRequest)
#include "tst_functionrequest.moc"
