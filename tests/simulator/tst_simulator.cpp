// The substitute driver as a module with a life: called straight through its exports, the way
// the binding calls a vendor library.
#include "fiscal/satabi.h"
#include "health/healthjudge.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// Tests the SAT simulator library by loading it with QLibrary and calling its exports through
// resolved function pointers, as a program would call a vendor library. Answers come back as
// '|'-separated text, and the helpers in the anonymous namespace split and check them. Before each
// test, init points the module's state folder at a fresh temporary directory and clears the fault
// and profile variables, so every test starts from a new module. Session numbers come from one
// counter. Environment variables and a "fault" file in the state folder steer the module's faults
// and profiles. A helper process checks that state outlives the loading process.
const char* kOwner = "11222333000181";
const char* kHouse = "12345678000195";
const char* kCode = "codigo-123";
const char* kEmergency = "EMERG900004019";

using Hook = void (*)();
using HookText = void (*)(const char*, const char*);

// Splits an answer on '|' and keeps empty fields, so "000001|08000|SAT em operação||" gives five
// items. Field 0 is the session, field 1 the code.
QStringList fieldsOf(const char* answer)
{
    return QString::fromUtf8(answer).split(QLatin1Char('|'));
}

// Overload for answers already copied into a QByteArray. It forwards the bytes, which must end in
// a zero byte.
QStringList fieldsOf(const QByteArray& answer)
{
    return fieldsOf(answer.constData());
}

// Field 1 of an answer, the module's result code. It is empty when the answer has fewer than two
// fields, so a broken answer fails a comparison instead of crashing.
QString codeOf(const char* answer)
{
    return fieldsOf(answer).value(1);
}

QString codeOf(const QByteArray& answer)
{
    return codeOf(answer.constData());
}

// A 344-byte signature. AssociarAssinatura accepts it, while the short text "short" is refused
// with 13003.
QByteArray signature()
{
    return QByteArray(344, 'S');
}

// The 28-digit pair that AssociarAssinatura expects: the house's 14 digits followed by the owner's
// 14.
QByteArray pair()
{
    return QByteArray(kHouse) + kOwner;
}

// Reads the sample sale XML from a path given at build time, and returns an empty array when the
// file cannot be opened. The unlinked form keeps its all-zero CNPJs and signature, so it only
// suits calls the module refuses before looking at the sale.
QByteArray sampleSale(bool linked)
{
    QFile file(QStringLiteral(ORVO_SAMPLE_SALE));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray xml = file.readAll();
    if (linked) {
        // The software house's CNPJ comes first in the sale, the shop's second.
        const QByteArray zeros = QByteArray("<CNPJ>") + QByteArray(14, '0') + "</CNPJ>";
        // Each pass finds the first all-zero CNPJ element still left, so the first gets the house
        // and the second the owner. A sale with only one such element leaves the second
        // replacement undone.
        for (const char* cnpj : {kHouse, kOwner}) {
            const int at = xml.indexOf(zeros);
            if (at >= 0)
                xml.replace(at, zeros.size(), QByteArray("<CNPJ>") + cnpj + "</CNPJ>");
        }
        // The run of 344 '0' bytes becomes the signature that link() registers, so the sale
        // carries the same signature as the pairing.
        xml.replace(QByteArray(344, '0'), signature());
    }
    return xml;
}

// Checks a 44-digit access key by its last digit, which is a modulo-11 check digit over the first
// 43. The weights go 2, 3, ... 9 from the right and then start again at 2. If the sum leaves a
// remainder of 5, the digit is 11 - 5 = 6. Remainders 0 and 1 give 11 and 10, which both count as
// 0.
bool validKey(const QString& key)
{
    if (!QRegularExpression(QStringLiteral("^[0-9]{44}$")).match(key).hasMatch())
        return false;
    int sum = 0;
    int weight = 2;
    for (int i = 42; i >= 0; --i) {
        sum += key.at(i).digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int dv = 11 - sum % 11;
    return (dv >= 10 ? 0 : dv) == key.at(43).digitValue();
}

// Field 5 of a log answer, decoded from Base64 and read as UTF-8, one list item per line. Invalid
// bytes become replacement characters here, so checks on raw bytes use logBytes instead.
QStringList decodedLog(const QByteArray& answer)
{
    return QString::fromUtf8(QByteArray::fromBase64(fieldsOf(answer).value(5).toLatin1())).split(QLatin1Char('\n'));
}

// The same field 5 decoded to raw bytes without any text conversion. The cut-UTF-8 profiles can
// then see the exact bytes of each line.
QByteArray logBytes(const QByteArray& answer)
{
    return QByteArray::fromBase64(answer.split('|').value(5));
}

bool validUtf8(const QByteArray& bytes)
{
    // Invalid sequences come back as replacement characters, so the bytes differ.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Tells what is wrong with an answer, or nothing when it is as expected.
using AnswerCheck = std::function<QString(const QByteArray& answer)>;

// Empty when the condition holds. Otherwise it gives the description followed by the first 400
// bytes of the answer, percent-encoded except for space, '|' and ':'. Control and non-ASCII bytes
// then show as %XX in the failure message.
QString expect(bool condition, const QString& what, const QByteArray& answer)
{
    return condition ? QString()
                     : what + QStringLiteral(" in: ") + QString::fromUtf8(answer.left(400).toPercentEncoding(" |:"));
}

// The health judging's word on one area of a status answer, as "level: figure".
QString healthOf(const QByteArray& answer, HealthFinding::Area area)
{
    // Judges the whole answer against the current time. The first finding for the area gives the
    // result, and none gives an empty string.
    const HealthVerdict verdict = HealthJudge::judgeAnswer(QString::fromUtf8(answer), QDateTime::currentDateTime());
    for (const HealthFinding& finding : verdict.findings)
        if (finding.area() == area)
            return HealthLevel::name(finding.level()) + QStringLiteral(": ") + finding.figure();
    return QString();
}

// A check that the unhealthy unit is judged as it should: `area` at `level`, its figure starting
// with `figure`.
AnswerCheck judgedAs(HealthFinding::Area area, const QString& level, const QString& figure)
{
    // Copies the area, level and figure into the check, so the row's data outlives profiles_data.
    // The figure only has to match as a prefix: "96 %" matches "96 % usada (...)".
    return [=](const QByteArray& a) {
        const QString found = healthOf(a, area);
        return expect(found.startsWith(level + QStringLiteral(": ") + figure),
                      level + QLatin1Char(' ') + figure + QStringLiteral(" (got ") + found + QLatin1Char(')'), a);
    };
}

} // namespace

// Registering the std::function type lets QTest use it as a data column that QFETCH reads back in
// profiles.
Q_DECLARE_METATYPE(AnswerCheck)

class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    // Loads the library once for the whole run and resolves every export by name. A missing export
    // fails with its name as the message, and all tests share these pointers.
    void initTestCase()
    {
        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        resolve(m_ativar, "AtivarSAT");
        resolve(m_venda, "EnviarDadosVenda");
        resolve(m_cancelar, "CancelarUltimaVenda");
        resolve(m_consultar, "ConsultarSAT");
        resolve(m_fimAFim, "TesteFimAFim");
        resolve(m_status, "ConsultarStatusOperacional");
        resolve(m_statusMfe, "ConsultarStatusOperacionalMFE");
        resolve(m_sessao, "ConsultarNumeroSessao");
        resolve(m_ultimaFiscal, "ConsultarUltimaSessaoFiscal");
        resolve(m_rede, "ConfigurarInterfaceDeRede");
        resolve(m_redeMfe, "ConfigurarInterfaceDeRedeMFE");
        resolve(m_associar, "AssociarAssinatura");
        resolve(m_atualizar, "AtualizarSoftwareSAT");
        resolve(m_logs, "ExtrairLogs");
        resolve(m_bloquear, "BloquearSAT");
        resolve(m_desbloquear, "DesbloquearSAT");
        resolve(m_trocar, "TrocarCodigoDeAtivacao");
        resolve(m_reset, "OrvoSimReset");
        resolve(m_factoryReset, "OrvoSimFactoryReset");
        resolve(m_setNextAnswer, "OrvoSimSetNextAnswer");
    }

    // Every test has a module of its own, in a folder of its own.
    void init()
    {
        // The old temporary folder is deleted when the pointer takes the new one, together with
        // any fault file a test left in it.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The state folder is set before the reset hook runs, so the reset meets an empty folder
        // and the module begins as a new one. lifeOfAModule relies on this to see a module that is
        // not activated.
        qputenv("ORVO_SIM_STATE_DIR", m_dir->path().toUtf8());
        qunsetenv("ORVO_SIM_FAULT");
        qunsetenv("ORVO_SIM_PROFILE");
        m_reset();
        // The counter restarts, so the first call of every test uses session 1.
        m_session = 0;
    }

    // Clears the variables even when a test fails midway, so the next test does not start with a
    // fault or profile still active.
    void cleanup()
    {
        qunsetenv("ORVO_SIM_FAULT");
        qunsetenv("ORVO_SIM_PROFILE");
    }

    void lifeOfAModule()
    {
        // A new module answers, shows itself not activated, and refuses what needs activation.
        QCOMPARE(codeOf(m_consultar(next())), QStringLiteral("08000"));
        // Before activation, the status still answers 10000 with any code.
        QStringList status = fieldsOf(m_status(next(), "anything"));
        QCOMPARE(status.value(1), QStringLiteral("10000"));
        QCOMPARE(status.size(), 28); // five answer fields and the 23 status fields of a SAT
        QCOMPARE(status.value(5), QStringLiteral("900004019"));
        QCOMPARE(status.value(25), QString()); // no certificate yet
        QCOMPARE(status.value(27), QStringLiteral("0"));
        // The MF-e status carries an extra field 28: 0 before activation and 2 after it. Field 29
        // later repeats the UF given at activation, 35.
        QCOMPARE(fieldsOf(m_statusMfe(next(), "anything")).value(28), QStringLiteral("0"));
        QCOMPARE(codeOf(m_fimAFim(next(), kCode, sampleSale(false).constData())), QStringLiteral("09002"));
        QCOMPARE(fieldsOf(m_bloquear(next(), kCode)).mid(1, 4),
                 (QStringList{"16099", "Erro desconhecido", "", "SAT ainda não ativado"}));

        // Activation: a bad code or CNPJ is refused, the right one activates, a second is refused.
        QCOMPARE(codeOf(m_ativar(next(), 1, "curto", kOwner, 35)), QStringLiteral("04099"));
        // A CNPJ one digit off from the owner's fails its check digits and is refused with 04002.
        QCOMPARE(codeOf(m_ativar(next(), 1, kCode, "11222333000182", 35)), QStringLiteral("04002"));
        // The activation's session number is kept so that ConsultarNumeroSessao can later ask for
        // this exact answer and compare it byte for byte.
        const int activation = next();
        const QByteArray activated = m_ativar(activation, 1, kCode, kOwner, 35);
        QCOMPARE(fieldsOf(activated).mid(1, 2), (QStringList{"04000", "Ativado corretamente"}));
        QCOMPARE(fieldsOf(m_ativar(next(), 1, kCode, kOwner, 35)).mid(1, 2), (QStringList{"04003", "SAT já ativado"}));
        QCOMPARE(fieldsOf(m_status(next(), "wrong-code")).mid(1, 2),
                 (QStringList{"10001", "Código de ativação inválido"}));
        status = fieldsOf(m_statusMfe(next(), kCode));
        QCOMPARE(status.value(28), QStringLiteral("2"));
        QCOMPARE(status.value(29), QStringLiteral("35"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(status.value(26)).hasMatch());

        // Not linked yet: the end-to-end test is refused; a bad signature does not link.
        QCOMPARE(fieldsOf(m_fimAFim(next(), kCode, sampleSale(false).constData())).mid(1, 4),
                 (QStringList{"09099", "Erro desconhecido", "", "SAT não vinculado ao AC"}));
        QCOMPARE(fieldsOf(m_associar(next(), kCode, pair().constData(), "short")).mid(1, 2),
                 (QStringList{"13003", "Assinatura fora do padrão especificado"}));
        // The right house paired with a different owner gives 13007, because the owner must be the
        // CNPJ the module was activated with.
        const QByteArray otherOwner = QByteArray(kHouse) + "98765432000198";
        QCOMPARE(codeOf(m_associar(next(), kCode, otherOwner.constData(), signature().constData())),
                 QStringLiteral("13007"));
        QCOMPARE(fieldsOf(m_associar(next(), kCode, pair().constData(), signature().constData())).mid(1, 2),
                 (QStringList{"13000", "Assinatura do AC registrada"}));

        // The end-to-end test signs the sale.
        const QStringList test = fieldsOf(m_fimAFim(next(), kCode, sampleSale(true).constData()));
        QCOMPARE(test.size(), 9);
        QCOMPARE(test.value(1), QStringLiteral("09000"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{14}$")).match(test.value(6)).hasMatch());
        QCOMPARE(test.value(7), QStringLiteral("000001"));
        QVERIFY(test.value(8).startsWith(QStringLiteral("CFe")));
        QVERIFY2(validKey(test.value(8).mid(3)), qPrintable(test.value(8)));
        // The decoded CF-e must be XML whose infCFe Id repeats the key from the answer. It must
        // also name the owner as issuer and carry a Signature element.
        QDomDocument cfe;
        QVERIFY(cfe.setContent(QByteArray::fromBase64(test.value(5).toLatin1())));
        const QDomElement inf = cfe.documentElement().firstChildElement(QStringLiteral("infCFe"));
        QCOMPARE(inf.attribute(QStringLiteral("Id")), test.value(8));
        QCOMPARE(inf.firstChildElement(QStringLiteral("emit")).firstChildElement(QStringLiteral("CNPJ")).text(),
                 QString::fromLatin1(kOwner));
        QVERIFY(!cfe.documentElement().firstChildElement(QStringLiteral("Signature")).isNull());

        // Block, block again, unblock, unblock again.
        QCOMPARE(codeOf(m_bloquear(next(), "wrong-code")), QStringLiteral("16001"));
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16000"));
        QCOMPARE(fieldsOf(m_bloquear(next(), kCode)).mid(1, 2),
                 (QStringList{"16002", "Equipamento SAT já está bloqueado"}));
        // While the module is blocked, field 27 of the status is 2.
        QCOMPARE(fieldsOf(m_status(next(), kCode)).value(27), QStringLiteral("2"));
        QCOMPARE(fieldsOf(m_fimAFim(next(), kCode, sampleSale(true).constData())).value(4),
                 QStringLiteral("SAT bloqueado pelo contribuinte"));
        QCOMPARE(fieldsOf(m_desbloquear(next(), kCode)).mid(1, 2),
                 (QStringList{"17000", "Equipamento SAT desbloqueado com sucesso"}));
        QCOMPARE(fieldsOf(m_desbloquear(next(), kCode)).mid(1, 2), (QStringList{"17005", "SAT ja desbloqueado"}));

        // Code change: a wrong confirmation is refused, then it works and the old code is refused.
        QCOMPARE(codeOf(m_trocar(next(), kCode, 1, "novo-codigo-1", "novo-codigo-2")), QStringLiteral("18001"));
        // A wrong current code is refused with the same 18001 as a mismatched confirmation.
        QCOMPARE(codeOf(m_trocar(next(), "wrong-code", 1, "novo-codigo-1", "novo-codigo-1")), QStringLiteral("18001"));
        QCOMPARE(codeOf(m_trocar(next(), kCode, 1, "novo-codigo-1", "novo-codigo-1")), QStringLiteral("18000"));
        QCOMPARE(codeOf(m_status(next(), kCode)), QStringLiteral("10001"));
        QCOMPARE(codeOf(m_status(next(), "novo-codigo-1")), QStringLiteral("10000"));

        // The module's log lists those events in order, each line in its four fields.
        const QByteArray logAnswer = m_logs(next(), "novo-codigo-1");
        QCOMPARE(codeOf(logAnswer), QStringLiteral("15000"));
        const QStringList log = decodedLog(logAnswer);
        const QStringList expected = {"Módulo novo",
                                      "Módulo ativado",
                                      "Assinatura do AC registrada",
                                      "Teste fim a fim",
                                      "bloqueado pelo contribuinte",
                                      "Equipamento desbloqueado",
                                      "Código de ativação alterado"};
        // Counts how many expected events have been met in order. Lines that match none are
        // skipped, so extra log lines are allowed, but an event found out of order leaves the
        // count short. Every line must still have four fields and a valid time.
        int at = 0;
        for (const QString& line : log) {
            const QStringList parts = line.split(QLatin1Char('|'));
            QCOMPARE(parts.size(), 4);
            QVERIFY(QDateTime::fromString(parts.at(0), QStringLiteral("yyyyMMddhhmmss")).isValid());
            if (at < expected.size() && parts.at(3).contains(expected.at(at)))
                ++at;
        }
        QVERIFY2(at == expected.size(), qPrintable(log.join(QLatin1Char('\n'))));

        // An earlier session's answer comes back exactly; an unknown one does not exist.
        QCOMPARE(QByteArray(m_sessao(next(), "novo-codigo-1", activation)), activated);
        QCOMPARE(fieldsOf(m_sessao(next(), "novo-codigo-1", 424242)).mid(1, 2),
                 (QStringList{"11003", "Sessão não existe"}));
        // No sale was made in this module, so there is no fiscal session to report.
        QCOMPARE(fieldsOf(m_ultimaFiscal(next(), "novo-codigo-1")).mid(1, 2),
                 (QStringList{"19003", "Não existe sessão fiscal"}));
    }

    void activationRules_data()
    {
        QTest::addColumn<int>("certificate");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("cnpj");
        QTest::addColumn<int>("uf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("AC-SAT") << 1 << QByteArray(kCode) << QByteArray(kOwner) << 35 << QStringLiteral("04000");
        // Certificate option 2 with UF 23 answers 04006, which still activates the module and
        // returns a certificate request in field 5.
        QTest::newRow("ICP-Brasil") << 2 << QByteArray(kCode) << QByteArray(kOwner) << 23 << QStringLiteral("04006");
        QTest::newRow("unknown certificate")
            << 7 << QByteArray(kCode) << QByteArray(kOwner) << 35 << QStringLiteral("04099");
        QTest::newRow("code too short") << 1 << QByteArray("1234567") << QByteArray(kOwner) << 35
                                        << QStringLiteral("04099");
        QTest::newRow("code too long") << 1 << QByteArray(33, 'x') << QByteArray(kOwner) << 35
                                       << QStringLiteral("04099");
        // Only the last digit differs from the owner's CNPJ, so the check digits reject it.
        QTest::newRow("check digit") << 1 << QByteArray(kCode) << QByteArray("11222333000180") << 35
                                     << QStringLiteral("04002");
        QTest::newRow("punctuated CNPJ") << 1 << QByteArray(kCode) << QByteArray("11.222.333/0001-81") << 35
                                         << QStringLiteral("04002");
        QTest::newRow("same digits") << 1 << QByteArray(kCode) << QByteArray("00000000000000") << 35
                                     << QStringLiteral("04002");
        QTest::newRow("unknown UF") << 1 << QByteArray(kCode) << QByteArray(kOwner) << 99 << QStringLiteral("04099");
    }

    // Whether the module is activated afterwards is proved by blocking it with the same code. The
    // block succeeds with 16000 only after an activating row, and otherwise gives 16099 for a
    // module that is not activated.
    void activationRules()
    {
        QFETCH(int, certificate);
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, cnpj);
        QFETCH(int, uf);
        QFETCH(QString, expected);
        const QStringList answer = fieldsOf(m_ativar(next(), certificate, code.constData(), cnpj.constData(), uf));
        QCOMPARE(answer.value(1), expected);
        // Both 04000 and 04006 leave the module activated.
        const bool activates = expected == QLatin1String("04000") || expected == QLatin1String("04006");
        QCOMPARE(codeOf(m_bloquear(next(), code.constData())),
                 activates ? QStringLiteral("16000") : QStringLiteral("16099"));
        if (expected == QLatin1String("04006"))
            QVERIFY(QByteArray::fromBase64(answer.value(5).toLatin1()).startsWith("-----BEGIN CERTIFICATE REQUEST"));
    }

    // Every function that takes an activation code: refused with xx001 after activation when the
    // code is wrong; before activation, refused only where the function needs an activated module.
    void activationCodeGate_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("wrongCode");
        // Rows whose before-activation code ends in 000 are functions that work on a module that
        // is not activated: status, network, software update and logs.
        QTest::addColumn<QString>("beforeActivation");
        QTest::newRow("EnviarDadosVenda")
            << QStringLiteral("EnviarDadosVenda") << QStringLiteral("06001") << QStringLiteral("06002");
        QTest::newRow("CancelarUltimaVenda")
            << QStringLiteral("CancelarUltimaVenda") << QStringLiteral("07001") << QStringLiteral("07099");
        QTest::newRow("TesteFimAFim") << QStringLiteral("TesteFimAFim") << QStringLiteral("09001")
                                      << QStringLiteral("09002");
        QTest::newRow("ConsultarStatusOperacional")
            << QStringLiteral("ConsultarStatusOperacional") << QStringLiteral("10001") << QStringLiteral("10000");
        QTest::newRow("ConsultarStatusOperacionalMFE")
            << QStringLiteral("ConsultarStatusOperacionalMFE") << QStringLiteral("10001") << QStringLiteral("10000");
        QTest::newRow("ConsultarNumeroSessao")
            << QStringLiteral("ConsultarNumeroSessao") << QStringLiteral("11001") << QStringLiteral("11002");
        QTest::newRow("ConfigurarInterfaceDeRede")
            << QStringLiteral("ConfigurarInterfaceDeRede") << QStringLiteral("12001") << QStringLiteral("12000");
        QTest::newRow("ConfigurarInterfaceDeRedeMFE")
            << QStringLiteral("ConfigurarInterfaceDeRedeMFE") << QStringLiteral("12001") << QStringLiteral("12000");
        QTest::newRow("AssociarAssinatura")
            << QStringLiteral("AssociarAssinatura") << QStringLiteral("13001") << QStringLiteral("13099");
        QTest::newRow("AtualizarSoftwareSAT")
            << QStringLiteral("AtualizarSoftwareSAT") << QStringLiteral("14001") << QStringLiteral("14000");
        QTest::newRow("ExtrairLogs") << QStringLiteral("ExtrairLogs") << QStringLiteral("15001")
                                     << QStringLiteral("15000");
        QTest::newRow("BloquearSAT") << QStringLiteral("BloquearSAT") << QStringLiteral("16001")
                                     << QStringLiteral("16099");
        QTest::newRow("DesbloquearSAT") << QStringLiteral("DesbloquearSAT") << QStringLiteral("17001")
                                        << QStringLiteral("17099");
        QTest::newRow("TrocarCodigoDeAtivacao")
            << QStringLiteral("TrocarCodigoDeAtivacao") << QStringLiteral("18001") << QStringLiteral("18099");
        QTest::newRow("ConsultarUltimaSessaoFiscal")
            << QStringLiteral("ConsultarUltimaSessaoFiscal") << QStringLiteral("19001") << QStringLiteral("19002");
    }

    void activationCodeGate()
    {
        QFETCH(QString, function);
        QFETCH(QString, wrongCode);
        QFETCH(QString, beforeActivation);
        // Before activation, the code passed is arbitrary, since there is nothing to check it
        // against.
        const QStringList before = fieldsOf(callWithCode(function, "any-code-at-all"));
        QCOMPARE(before.value(1), beforeActivation);
        // Refusals for lack of activation, those ending in 002 or 099, must carry that reason
        // among their fields.
        if (beforeActivation.endsWith(QLatin1String("002")) || beforeActivation.endsWith(QLatin1String("099")))
            QVERIFY(before.contains(QStringLiteral("SAT ainda não ativado")));
        activate();
        // After activation, every one of these functions checks the code first and answers its
        // xx001.
        const QStringList after = fieldsOf(callWithCode(function, "wrong-code"));
        QCOMPARE(after.value(1), wrongCode);
        QVERIFY(after.contains(QStringLiteral("Código de ativação inválido")));
    }

    void networkConfiguration_data()
    {
        // Builds four configurations from one XML head: cable with DHCP, cable with fixed
        // addresses, Wi-Fi with a proxy and passwords, and a mobile link with a password.
        const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config>");
        const QString dhcp = head + "<tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan><proxy>0</proxy></config>";
        const QString fixed = head + "<tipoInter>ETHE</tipoInter><tipoLan>IPFIX</tipoLan><lanIP>10.1.2.3</lanIP>"
                                     "<lanMask>255.0.0.0</lanMask><lanGW>10.0.0.1</lanGW><lanDNS1>10.0.0.2</lanDNS1>"
                                     "<lanDNS2>10.0.0.3</lanDNS2><proxy>0</proxy></config>";
        const QString wifi = head + "<tipoInter>WIFI</tipoInter><tipoLan>DHCP</tipoLan><proxy>1</proxy>"
                                    "<proxy_ip>10.0.0.9</proxy_ip><proxy_porta>3128</proxy_porta>"
                                    "<proxy_user>u</proxy_user><proxy_senha>s3nh4</proxy_senha>"
                                    "<SSID>MINHA_LOJA</SSID><codigo>segredo</codigo><seg>WPA2</seg></config>";
        const QString gprs = head + "<tipoInter>GPR1</tipoInter><tipoLan>DHCP</tipoLan><phone>0</phone><APN>apn</APN>"
                                    "<usuario>u</usuario><senha>segredo</senha><proxy>0</proxy></config>";
        QTest::addColumn<bool>("mfe");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cable DHCP") << false << dhcp << QStringLiteral("12000");
        QTest::newRow("cable fixed IP") << false << fixed << QStringLiteral("12000");
        // 300 is not a valid address part, so the whole configuration is refused.
        QTest::newRow("fixed IP out of range")
            << false << QString(fixed).replace("10.1.2.3", "10.1.2.300") << QStringLiteral("12002");
        QTest::newRow("unknown interface") << false << QString(dhcp).replace("ETHE", "ABCD") << QStringLiteral("12002");
        QTest::newRow("not XML") << false << QStringLiteral("tipoInter=ETHE") << QStringLiteral("12002");
        QTest::newRow("unclosed element") << false << QString(dhcp).remove("</config>") << QStringLiteral("12002");
        QTest::newRow("proxy without port")
            << false << QString(wifi).remove("<proxy_porta>3128</proxy_porta>") << "12002";
        // The MF-e form takes four slots separated by '|'. Three filled and a fourth empty is
        // accepted, one filled slot is enough, none is refused, and a single bad slot refuses
        // everything.
        QTest::newRow("MF-e three interfaces")
            << true << dhcp + "|" + wifi + "|" + gprs + "|" << QStringLiteral("12000");
        QTest::newRow("MF-e one slot") << true << QStringLiteral("|") + wifi + "||" << QStringLiteral("12000");
        QTest::newRow("MF-e nothing") << true << QStringLiteral("|||") << QStringLiteral("12002");
        QTest::newRow("MF-e a bad slot") << true << dhcp + "|<config>|" + gprs + "|" << QStringLiteral("12002");
    }

    void networkConfiguration()
    {
        QFETCH(bool, mfe);
        QFETCH(QString, xml);
        QFETCH(QString, expected);
        // The module is activated first, so every result depends only on the configuration.
        activate();
        const QByteArray data = xml.toUtf8();
        const QStringList answer =
            fieldsOf(mfe ? m_redeMfe(next(), kCode, data.constData()) : m_rede(next(), kCode, data.constData()));
        QCOMPARE(answer.value(1), expected);
        // The MF-e status has 58 fields whether or not the configuration was taken, and field 56
        // always holds the networks as XML.
        const QStringList status = fieldsOf(m_statusMfe(next(), kCode));
        QCOMPARE(status.size(), 58);
        QVERIFY(status.value(56).contains(QStringLiteral("<redes><rede>")));
        // On a refusal nothing is stored, so field 33 stays empty.
        if (expected != QLatin1String("12000")) {
            QCOMPARE(status.value(33), QString());
            return;
        }
        // The first slot decides the cable fields. Fields 6 and 7 show the fixed-address mode and
        // address, and field 33 is filled only when the first slot was.
        const QString first = xml.split(QLatin1Char('|')).first();
        if (first.contains(QLatin1String("IPFIX")))
            QCOMPARE(status.mid(6, 2), (QStringList{"IPFIX", "10.1.2.3"}));
        QCOMPARE(status.value(33).isEmpty(), first.isEmpty());
        // Secrets are not echoed, and the answer keeps its 58 fields.
        const QString networks = status.mid(33, 4).join(QLatin1Char(' '));
        QVERIFY(!networks.contains(QLatin1String("segredo")) && !networks.contains(QLatin1String("s3nh4")));
        if (xml.contains(QLatin1String("MINHA_LOJA")))
            QVERIFY(status.value(56).contains(QLatin1String("<ssid>MINHA_LOJA</ssid>")));
        // Field 37 names a mobile operator only when a GPR1 interface was configured.
        if (xml.contains(QLatin1String("GPR1")))
            QCOMPARE(status.value(37), QStringLiteral("OPERADORA SIMULADA"));
    }

    void saleCancellationAndLastFiscalSession()
    {
        activate();
        link();
        // The same sale with another house's CNPJ is refused with 06004, as it does not match the
        // pairing made in link().
        QByteArray foreign = sampleSale(true);
        foreign.replace(kHouse, "98765432000198");
        QCOMPARE(codeOf(m_venda(next(), kCode, foreign.constData())), QStringLiteral("06004"));
        // Truncated XML is refused with 06010 before anything is issued.
        QCOMPARE(codeOf(m_venda(next(), kCode, "<CFe><infCFe>")), QStringLiteral("06010"));

        const QByteArray sold = m_venda(next(), kCode, sampleSale(true).constData());
        const QStringList sale = fieldsOf(sold);
        // A sale answer has twelve fields: field 8 the "CFe" key and field 9 the total.
        QCOMPARE(sale.size(), 12);
        QCOMPARE(sale.mid(1, 3), (QStringList{"06000", "0000", "Emitido com sucesso + conteúdo notas."}));
        QVERIFY(validKey(sale.value(8).mid(3)));
        QCOMPARE(sale.value(9), QStringLiteral("140.00")); // ten balls at 14.00
        // The last fiscal session returns the sale answer byte for byte.
        QCOMPARE(QByteArray(m_ultimaFiscal(next(), kCode)), sold);

        QCOMPARE(fieldsOf(m_cancelar(next(), kCode, "CFe123", "<CFeCanc/>")).mid(1, 3),
                 (QStringList{"07002", "0000", "Cupom inválido"}));
        const QByteArray key = sale.value(8).toLatin1();
        // The cancellation must be XML, so "not xml" gives 07007 even with a known key.
        QCOMPARE(codeOf(m_cancelar(next(), kCode, key.constData(), "not xml")), QStringLiteral("07007"));
        const QByteArray cancelled = m_cancelar(next(), kCode, key.constData(), "<CFeCanc><infCFe/></CFeCanc>");
        const QStringList cancel = fieldsOf(cancelled);
        QCOMPARE(cancel.size(), 12);
        QCOMPARE(cancel.value(1), QStringLiteral("07000"));
        QCOMPARE(cancel.value(9), QStringLiteral("140.00"));
        // The cancellation CF-e in field 6 names the sold key in its chCanc attribute.
        QVERIFY(QByteArray::fromBase64(cancel.value(6).toLatin1()).contains("chCanc=\"" + key + "\""));
        // A second cancellation of the same key is refused with 07002, like an unknown key.
        QCOMPARE(codeOf(m_cancelar(next(), kCode, key.constData(), "<CFeCanc/>")), QStringLiteral("07002"));
        // The cancellation now counts as the last fiscal session.
        QCOMPARE(QByteArray(m_ultimaFiscal(next(), kCode)), cancelled);
        // The status shows the last CF-e that the module stored.
        QCOMPARE(fieldsOf(m_status(next(), kCode)).value(22), cancel.value(8).mid(3));
    }

    void codeChangeOptions_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("newCode");
        QTest::addColumn<QByteArray>("confirmation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("activation code") << 1 << QByteArray(kCode) << QByteArray("outro-codigo")
                                         << QByteArray("outro-codigo") << QStringLiteral("18000");
        // Option 2 takes the emergency code as the current code, and option 1 takes only the
        // activation code.
        QTest::newRow("emergency code") << 2 << QByteArray(kEmergency) << QByteArray("outro-codigo")
                                        << QByteArray("outro-codigo") << QStringLiteral("18000");
        QTest::newRow("wrong emergency code") << 2 << QByteArray(kCode) << QByteArray("outro-codigo")
                                              << QByteArray("outro-codigo") << QStringLiteral("18002");
        QTest::newRow("emergency code as option 1") << 1 << QByteArray(kEmergency) << QByteArray("outro-codigo")
                                                    << QByteArray("outro-codigo") << QStringLiteral("18001");
        QTest::newRow("new code too short")
            << 1 << QByteArray(kCode) << QByteArray("curto") << QByteArray("curto") << QStringLiteral("18001");
        QTest::newRow("unknown option") << 3 << QByteArray(kCode) << QByteArray("outro-codigo")
                                        << QByteArray("outro-codigo") << QStringLiteral("18099");
    }

    void codeChangeOptions()
    {
        QFETCH(int, option);
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, newCode);
        QFETCH(QByteArray, confirmation);
        QFETCH(QString, expected);
        activate();
        QCOMPARE(codeOf(m_trocar(next(), current.constData(), option, newCode.constData(), confirmation.constData())),
                 expected);
        // Whichever code is in force afterwards must open the status with 10000: the new code
        // after 18000, and the old one after any refusal.
        const QByteArray inForce = expected == QLatin1String("18000") ? newCode : QByteArray(kCode);
        QCOMPARE(codeOf(m_status(next(), inForce.constData())), QStringLiteral("10000"));
    }

    void stateSurvivesARestart()
    {
        activate();
        link();
        // Another process loads the library afresh and finds the module as this one left it.
        QCOMPARE(codeOf(probe({"AtivarSAT", "1", "1", kCode, kOwner, "35"}).constData()), QStringLiteral("04003"));
        const QStringList status = fieldsOf(probe({"ConsultarStatusOperacionalMFE", "2", kCode}).constData());
        QCOMPARE(status.value(1), QStringLiteral("10000"));
        QCOMPARE(status.value(29), QStringLiteral("35"));
        // What that process did reaches this one as well.
        QCOMPARE(codeOf(probe({"BloquearSAT", "3", kCode}).constData()), QStringLiteral("16000"));
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16002"));
        // A burst of queries is saved at the latest when that process ends.
        QCOMPARE(codeOf(probe({"ConsultarSAT", "900001", "900002", "900003"})), QStringLiteral("08000"));
        QCOMPARE(QString::fromUtf8(m_sessao(next(), kCode, 900003)), QStringLiteral("900003|08000|SAT em operação||"));
        // And within this process, once a quarter second has passed, with the next call.
        const int last = next();
        for (int i = 0; i < 20; ++i)
            m_consultar(last + i);
        m_session = last + 20;
        // The wait lets the quarter second pass, so the call after it saves the state. Only then
        // can the helper process find session last+19, which answered 08000.
        QTest::qWait(300);
        m_consultar(next());
        QCOMPARE(codeOf(probe({"ConsultarNumeroSessao", "4", kCode, QByteArray::number(last + 19)})),
                 QStringLiteral("08000"));
    }

    // Each row writes something the module cannot use as its state, while this process has it
    // loaded.
    void damagedOrMissingStateFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("\x00\x01garbage{", 10);
        QTest::newRow("truncated") << QByteArray("{\"serial\": \"9000");
        QTest::newRow("wrong shape") << QByteArray("[1, 2, 3]");
        QTest::newRow("no serial") << QByteArray("{\"activated\": true}");
    }

    void damagedOrMissingStateFile()
    {
        QFETCH(QByteArray, content);
        activate();
        QFile file(m_dir->filePath(QStringLiteral("state.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The wait gives the rewritten file a different modification time, so the module notices
        // the change.
        QTest::qWait(20); // a new modification time

        // The damaged file is set aside, and the module goes on as a new one.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged state file")));
        // The damaged state is dropped with a warning, and the block fails with 16099 as on a
        // module that is not activated.
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16099"));
        // The damaged file is kept under a state.json.damaged- name, with its bytes unchanged.
        const QStringList aside = QDir(m_dir->path()).entryList({QStringLiteral("state.json.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(m_dir->filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        // Logs answer before activation with any code, including an empty one.
        QVERIFY(decodedLog(m_logs(next(), "")).join(QLatin1Char('\n')).contains(QLatin1String("Estado danificado")));
        // This activation would fail with 04003 if the damaged state had not made the module a new
        // one.
        activate();

        // Removing the file while the library is loaded resets the module too.
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("state.json"))));
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16099"));
    }

    void stateFileIsWholeAndResetsWork()
    {
        activate();
        // Five quick calls followed by a 300 ms wait make sure the state is written by the call
        // that comes after.
        for (int i = 0; i < 5; ++i)
            m_consultar(next());
        QTest::qWait(300);
        m_consultar(next());
        // Only the state itself is left in the folder, and it reads back as one JSON object.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("state.json")});
        QFile file(m_dir->filePath(QStringLiteral("state.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QJsonDocument::fromJson(file.readAll()).isObject());

        // The hooks' reset keeps the module; the factory reset makes it new.
        m_reset();
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16000"));
        m_factoryReset();
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16099"));
        // After the factory reset, the log holds a single line.
        QCOMPARE(decodedLog(m_logs(next(), "")).size(), 1);
    }

    void removedFolderIsNotBroughtBack()
    {
        // A second temporary folder serves as the state folder for a few calls and is then
        // deleted, while answers written to it may still be waiting to be saved.
        QScopedPointer<QTemporaryDir> gone(new QTemporaryDir);
        const QString path = gone->path();
        qputenv("ORVO_SIM_STATE_DIR", path.toUtf8());
        for (int i = 0; i < 5; ++i)
            m_consultar(next()); // the later answers are held back
        gone.reset();
        qputenv("ORVO_SIM_STATE_DIR", m_dir->path().toUtf8());
        // After switching back, the waiting state must not be written to the deleted folder, and
        // the path must not be created again.
        QCOMPARE(codeOf(m_consultar(next())), QStringLiteral("08000"));
        QVERIFY(!QFileInfo::exists(path));
    }

    void unwritableFolderStillAnswers()
    {
        // A regular file named "file" makes "file/sub" a folder that cannot be created. Saving
        // fails with a warning, but the module keeps working in memory.
        QFile blocker(m_dir->filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("ORVO_SIM_STATE_DIR", m_dir->filePath(QStringLiteral("file/sub")).toUtf8());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot save the module state")));
        activate();
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16000"));
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("inFile");
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << QStringLiteral("empty") << false << QStringLiteral("empty");
        QTest::newRow("null") << QStringLiteral("null") << false << QStringLiteral("null");
        QTest::newRow("malformed") << QStringLiteral("malformed") << false << QStringLiteral("malformed");
        QTest::newRow("delay") << QStringLiteral("delay=300") << false << QStringLiteral("delay");
        // The fault file allows comment lines starting with '#'.
        QTest::newRow("empty from the fault file")
            << QStringLiteral("# training\nempty\n") << true << QStringLiteral("empty");
        QTest::newRow("null for one function")
            << QStringLiteral("null@ConsultarSAT") << false << QStringLiteral("null");
        // Items can be separated by commas, and "@name" limits an item to one function. Items for
        // other functions and unknown items leave ConsultarSAT answering normally.
        QTest::newRow("for another function")
            << QStringLiteral("empty@ExtrairLogs, null@AtivarSAT") << false << QStringLiteral("none");
        QTest::newRow("unknown items") << QStringLiteral("explode, delay=abc") << false << QStringLiteral("none");
    }

    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, inFile);
        QFETCH(QString, kind);
        activate();
        // The fault comes either from the fault file in the state folder or from the environment
        // variable, as the row says.
        if (inFile) {
            QFile file(m_dir->filePath(QStringLiteral("fault")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fault.toUtf8());
        } else {
            qputenv("ORVO_SIM_FAULT", fault.toUtf8());
        }
        QElapsedTimer timer;
        timer.start();
        // The session number is kept for asking afterwards what the module stored for it.
        const int session = next();
        const char* answer = m_consultar(session);
        const qint64 elapsed = timer.elapsed();
        if (kind == QLatin1String("null")) {
            QCOMPARE(answer, nullptr);
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(answer != nullptr);
            QCOMPARE(answer[0], '\0');
        } else if (kind == QLatin1String("malformed")) {
            QVERIFY(answer != nullptr && answer[0] != '\0');
            QVERIFY(!QByteArray(answer).contains('|'));
        } else {
            QCOMPARE(codeOf(answer), QStringLiteral("08000"));
            // A delay row must have taken at least the 300 ms it asked for.
            QVERIFY(kind != QLatin1String("delay") || elapsed >= 300);
        }
        // The module did its part; the lost answer is still there to be asked for.
        qunsetenv("ORVO_SIM_FAULT");
        QFile::remove(m_dir->filePath(QStringLiteral("fault")));
        // The stored answer has the session as six digits: session 2 gives "000002|08000|SAT em
        // operação||".
        QCOMPARE(QString::fromUtf8(m_sessao(next(), kCode, session)),
                 QStringLiteral("%1|08000|SAT em operação||").arg(session, 6, 10, QLatin1Char('0')));
    }

    // Each profile makes the module answer like some real units do.
    void profiles_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("function");
        QTest::addColumn<AnswerCheck>("check");
        // Each row gives a profile text, whether it comes from the environment or the fault file,
        // the function to call, and a check of the answer. Profile items are separated by spaces
        // or commas.
        const QString status = QStringLiteral("ConsultarStatusOperacional");
        const QString statusMfe = QStringLiteral("ConsultarStatusOperacionalMFE");
        const QString logs = QStringLiteral("ExtrairLogs");
        const QString profile = QStringLiteral("profile");
        const QString faultFile = QStringLiteral("fault file");

        // The answer must end in the status text encoded as Windows-1252, which is not valid
        // UTF-8.
        QTest::newRow("Windows-1252") << "cp1252" << profile << "ConsultarSAT" << AnswerCheck([](const QByteArray& a) {
            return expect(a.endsWith("|08000|SAT em opera\xE7\xE3o||") && !validUtf8(a), "Windows-1252 text", a);
        });
        QTest::newRow("Windows-1252 from the fault file")
            << "# a maker's library\ncp1252@ConsultarSAT" << faultFile << "ConsultarSAT"
            << AnswerCheck([](const QByteArray& a) { return expect(a.endsWith("opera\xE7\xE3o||"), "cp1252", a); });
        QTest::newRow("Windows-1252 for another function")
            << "cp1252@ExtrairLogs" << profile << "ConsultarSAT"
            << AnswerCheck([](const QByteArray& a) { return expect(validUtf8(a), "UTF-8", a); });
        QTest::newRow("UTF-8 by default") << "" << profile << status << AnswerCheck([](const QByteArray& a) {
            const QStringList f = fieldsOf(a);
            // With no profile, fields 15 and 16 hold byte counts as plain numbers, and field 24 a
            // 14-digit time.
            return expect(validUtf8(a) && f.size() == 28 && f.value(27) == "0" && f.value(15) == "4294967296" &&
                              f.value(16) == "125829120" &&
                              QRegularExpression("^[0-9]{14}$").match(f.value(24)).hasMatch(),
                          "28 fields, state 0, byte counts, a time of last communication", a);
        });
        QTest::newRow("27 status fields") << "status27" << profile << status << AnswerCheck([](const QByteArray& a) {
            return expect(fieldsOf(a).size() == 27 && fieldsOf(a).value(1) == "10000", "27 fields", a);
        });
        QTest::newRow("27 fields leave the MF-e status whole")
            << "status27" << profile << statusMfe
            << AnswerCheck([](const QByteArray& a) { return expect(fieldsOf(a).size() == 58, "58 fields", a); });
        QTest::newRow("state as a word") << "state-text" << faultFile << statusMfe
                                         << AnswerCheck([](const QByteArray& a) {
                                                return expect(fieldsOf(a).value(27) == "DESBLOQUEADO", "DESBLOQUEADO",
                                                              a);
                                            });
        QTest::newRow("memory in units") << "memory-units" << profile << status << AnswerCheck([](const QByteArray& a) {
            return expect(fieldsOf(a).mid(15, 2) == QStringList{"4 GB", "120 MB"}, "4 GB, 120 MB", a);
        });
        QTest::newRow("zero dates") << "zero-dates" << profile << status << AnswerCheck([](const QByteArray& a) {
            const QStringList f = fieldsOf(a);
            // Fields 23 and 24 are all zeros, while field 25 still has a nonzero eight-digit date.
            return expect(f.value(23) == QString(14, '0') && f.value(24) == QString(14, '0') &&
                              QRegularExpression("^[0-9]{8}$").match(f.value(25)).hasMatch() &&
                              f.value(25) != QString(8, '0'),
                          "zero transmission dates beside the certificate's", a);
        });
        // Unhealthy units, in both status answers.
        for (const QString& function : {status, statusMfe}) {
            // Each unhealthy profile gets two rows, one per status function. The MF-e row's name
            // ends in ", MF-e" so the rows stay distinct.
            const QString mfe = function == statusMfe ? QStringLiteral(", MF-e") : QString();
            QTest::newRow(qPrintable("certificate expiring" + mfe))
                << "cert-expiring" << profile << function
                << judgedAs(HealthFinding::Certificate, "atenção", "vence em 10 dias");
            QTest::newRow(qPrintable("certificate expired" + mfe))
                << "cert-expired" << profile << function
                << judgedAs(HealthFinding::Certificate, "crítico", "vencido há 3 dias");
            QTest::newRow(qPrintable("memory full" + mfe))
                << "memory-full" << profile << function << judgedAs(HealthFinding::Memory, "crítico", "96 %");
            // Two profiles combine, so the memory figure is judged from the sizes given in units.
            QTest::newRow(qPrintable("memory full in units" + mfe))
                << "memory-full memory-units" << profile << function
                << judgedAs(HealthFinding::Memory, "crítico", "96 % usada (3,8 GB de 4 GB)");
            QTest::newRow(qPrintable("no communication" + mfe))
                << "no-communication" << faultFile << function
                << judgedAs(HealthFinding::Communication, "crítico", "há 12 dias");
            QTest::newRow(qPrintable("clock off" + mfe))
                << "clock-off" << profile << function
                << judgedAs(HealthFinding::Clock, "atenção", "módulo 10 min adiantado");
            QTest::newRow(qPrintable("blocked by SEFAZ" + mfe))
                << "sefaz-blocked" << profile << function
                << judgedAs(HealthFinding::Block, "crítico", "bloqueado pela SEFAZ");
            QTest::newRow(qPrintable("blocked by SEFAZ, in words" + mfe))
                << "sefaz-blocked state-text" << profile << function
                << judgedAs(HealthFinding::Block, "crítico", "bloqueado pela SEFAZ");
            QTest::newRow(qPrintable("healthy" + mfe))
                << "" << profile << function << AnswerCheck([](const QByteArray& a) {
                       const HealthVerdict verdict =
                           HealthJudge::judgeAnswer(QString::fromUtf8(a), QDateTime::currentDateTime());
                       QStringList unwell;
                       for (const HealthFinding& finding : verdict.findings)
                           if (finding.level() != HealthLevel::Ok)
                               unwell << HealthFinding::areaKey(finding.area());
                       // The substitute MF-e is a unit in the test environment; nothing else is wrong.
                       const QStringList expected =
                           fieldsOf(a).size() > 28 ? QStringList{QStringLiteral("environment")} : QStringList();
                       return expect(unwell == expected, "only " + expected.join(','), a);
                   });
        }
        // Only the MF-e status reports CF-e waiting for transmission, so this row has no
        // plain-status twin.
        QTest::newRow("MF-e without communication holds CF-e")
            << "no-communication" << profile << statusMfe
            << judgedAs(HealthFinding::PendingCfe, "atenção", "37 CF-e aguardando transmissão");

        QTest::newRow("| inside log texts")
            << "log=30 log-pipes" << profile << logs << AnswerCheck([](const QByteArray& a) {
                   const QStringList lines = decodedLog(a);
                   return expect(lines.size() == 30 && lines.value(2).endsWith("[tempo|01h00m00s]") &&
                                     lines.value(2).split('|').size() == 5 && lines.value(16).split('|').size() == 5 &&
                                     lines.value(3).split('|').size() == 4,
                                 "a fifth field on lines 2 and 16 only", a);
               });
        QTest::newRow("wrapped log lines")
            << "log=30, log-wrapped" << profile << logs << AnswerCheck([](const QByteArray& a) {
                   const QStringList lines = decodedLog(a);
                   const QRegularExpression stamped("^[0-9]{14}\\|");
                   const QStringList loose = lines.filter(QRegularExpression("^(?![0-9]{14}\\|)"));
                   return expect(lines.size() == 32 && loose.size() == 2 && !stamped.match(lines.value(2)).hasMatch() &&
                                     (lines.value(1) + lines.value(2)).endsWith("Linha de teste 2 de 30"),
                                 "lines 1 and 21 wrapped", a);
               });
        QTest::newRow("cut UTF-8 characters")
            << "log=30 log-cut-utf8" << profile << logs << AnswerCheck([](const QByteArray& a) {
                   // Raw bytes are used here, because decoding to text would hide the cut
                   // characters.
                   const QList<QByteArray> lines = logBytes(a).split('\n');
                   int invalid = 0;
                   for (const QByteArray& line : lines)
                       invalid += validUtf8(line) ? 0 : 1;
                   return expect(lines.size() == 30 && invalid == 2 && !validUtf8(lines.value(3)) &&
                                     !validUtf8(lines.value(28)),
                                 "lines 3 and 28 cut", a);
               });
        QTest::newRow("cut inside the module's own text")
            << "log-cut-utf8" << profile << logs << AnswerCheck([](const QByteArray& a) {
                   // The fourth line of this module's log tells of the wrong code; "Código" loses a byte.
                   const QList<QByteArray> lines = logBytes(a).split('\n');
                   // Without a log= item, the module's own log is used: five lines from
                   // activation, block, wrong code and unblock, with the cut on the fourth.
                   return expect(lines.size() == 5 &&
                                     lines.value(3).contains("|C\xC3"
                                                             "digo de ativa\xC3\xA7\xC3\xA3o") &&
                                     validUtf8(lines.value(2)) && validUtf8(lines.value(4)),
                                 "a cut \"ó\"", a);
               });
        QTest::newRow("CR LF inside the Base64")
            << "log=300 log-crlf" << profile << logs << AnswerCheck([](const QByteArray& a) {
                   // The Base64 field itself is split into rows of 76 characters plus '\r'. The
                   // last row may be shorter, so the loop leaves it out.
                   const QByteArray field = a.split('|').value(5);
                   const QList<QByteArray> rows = field.split('\n');
                   bool wrapped = rows.size() > 10;
                   for (int i = 0; i + 1 < rows.size(); ++i)
                       wrapped = wrapped && rows.at(i).size() == 77 && rows.at(i).endsWith('\r');
                   // Decoding must ignore the line breaks and still give the 300 log lines.
                   return expect(wrapped && QByteArray::fromBase64(field).split('\n').size() == 300,
                                 "76 characters a line", a);
               });
    }

    void profiles()
    {
        QFETCH(QString, profile);
        QFETCH(QString, source);
        QFETCH(QString, function);
        QFETCH(AnswerCheck, check);
        activate();
        // Enough events for the module's own log to show its oddities.
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16000"));
        QCOMPARE(codeOf(m_bloquear(next(), "wrong-code")), QStringLiteral("16001"));
        QCOMPARE(codeOf(m_desbloquear(next(), kCode)), QStringLiteral("17000"));
        if (source == QLatin1String("profile")) {
            qputenv("ORVO_SIM_PROFILE", profile.toUtf8());
        } else {
            QFile file(m_dir->filePath(QStringLiteral("fault")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(profile.toUtf8());
        }
        // The call uses the row's function, and the check's message becomes the failure text.
        const QByteArray answer = callNamed(function);
        const QString problem = check(answer);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A unit still busy with an interrupted operation answers xx098 and does nothing, for as many
    // calls as asked; giving the item anew starts the count again.
    void busyUnit()
    {
        activate();
        qputenv("ORVO_SIM_PROFILE", "busy=2");
        // The first busy call does nothing, so the module is still unblocked.
        QCOMPARE(fieldsOf(m_bloquear(next(), kCode)).mid(1, 2),
                 (QStringList{"16098", "SAT em processamento. Tente novamente."}));
        const QByteArray dhcp = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE</tipoInter>"
                                "<tipoLan>DHCP</tipoLan><proxy>0</proxy></config>";
        // The same busy state covers other functions, and the network text has no final period.
        QCOMPARE(fieldsOf(m_rede(next(), kCode, dhcp.constData())).mid(1, 2),
                 (QStringList{"12098", "SAT em processamento. Tente novamente"}));
        QCOMPARE(codeOf(m_bloquear(next(), kCode)), QStringLiteral("16000")); // the first one did not block
        QCOMPARE(codeOf(m_consultar(next())), QStringLiteral("08000"));
        qunsetenv("ORVO_SIM_PROFILE");

        // The fault file limits busy to ConsultarSAT, so the unblock just before it is not held
        // up.
        QFile file(m_dir->filePath(QStringLiteral("fault")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("busy=1@ConsultarSAT");
        file.close();
        QCOMPARE(codeOf(m_desbloquear(next(), kCode)), QStringLiteral("17000"));
        // A busy answer keeps the usual empty fields 3 and 4.
        QCOMPARE(fieldsOf(m_consultar(next())).mid(1, 4),
                 (QStringList{"08098", "SAT em processamento. Tente novamente.", "", ""}));
        QCOMPARE(codeOf(m_consultar(next())), QStringLiteral("08000"));
        // The wait gives the file a new modification time. Rewriting the same text then counts as
        // a new item, and the busy count starts again.
        QTest::qWait(20); // a new modification time
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("busy=1@ConsultarSAT");
        file.close();
        QCOMPARE(codeOf(m_consultar(next())), QStringLiteral("08098"));
        QCOMPARE(codeOf(m_consultar(next())), QStringLiteral("08000"));
    }

    // Activation takes as long as on a real unit; nothing else is held up by it.
    void slowActivation()
    {
        qputenv("ORVO_SIM_PROFILE", "slow-activation=1");
        QElapsedTimer timer;
        timer.start();
        // A call that is not an activation is not slowed, even with the profile set.
        QCOMPARE(codeOf(m_consultar(next())), QStringLiteral("08000"));
        QVERIFY(timer.elapsed() < 900);
        activate();
        // Activation takes at least a second from the timer's start.
        QVERIFY(timer.elapsed() >= 1000);
    }

    // Functions that take a session number check it, with the module's own code for it.
    void sessionNumberOutOfRange_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("session");
        QTest::addColumn<QString>("expected");
        QTest::newRow("block, zero") << QStringLiteral("BloquearSAT") << 0 << QStringLiteral("16097");
        QTest::newRow("log, too large") << QStringLiteral("ExtrairLogs") << 1000000 << QStringLiteral("15097");
        QTest::newRow("code change, negative")
            << QStringLiteral("TrocarCodigoDeAtivacao") << -5 << QStringLiteral("18097");
        // Session numbers from 1 to 999999 are accepted. 0, -5 and 1000000 are refused with the
        // function's xx097.
        QTest::newRow("largest is fine") << QStringLiteral("BloquearSAT") << 999999 << QStringLiteral("16000");
        QTest::newRow("consult has no such code") << QStringLiteral("ConsultarSAT") << 0 << QStringLiteral("08000");
    }

    void sessionNumberOutOfRange()
    {
        QFETCH(QString, function);
        QFETCH(int, session);
        QFETCH(QString, expected);
        activate();
        // next() adds one before use, so the call gets exactly the row's session number.
        m_session = session - 1;
        const QStringList answer = fieldsOf(callNamed(function));
        QCOMPARE(answer.value(1), expected);
        if (expected.endsWith(QLatin1String("097")))
            QCOMPARE(answer.value(2), QStringLiteral("Número de sessão inválido"));
    }

    void syntheticLog_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("one") << 1;
        QTest::newRow("thousands") << 5000;
    }

    void syntheticLog()
    {
        QFETCH(int, lines);
        // The log= item replaces the module's log with that many numbered lines. It works before
        // activation and with an empty code.
        qputenv("ORVO_SIM_FAULT", QByteArray("log=") + QByteArray::number(lines));
        const QStringList log = decodedLog(m_logs(next(), ""));
        QCOMPARE(log.size(), lines);
        QVERIFY(log.last().endsWith(QStringLiteral("Linha de teste %1 de %1").arg(lines)));
        QCOMPARE(log.first().split(QLatin1Char('|')).size(), 4);
    }

    void scriptedAnswersBypassTheModule()
    {
        // The scripted answer is returned once for the next AtivarSAT instead of running the
        // module.
        m_setNextAnswer("AtivarSAT", "000001|04005|Erro de comunicação com a SEFAZ||");
        QCOMPARE(codeOf(m_ativar(1, 1, kCode, kOwner, 35)), QStringLiteral("04005"));
        // 04000 rather than 04003 shows that the scripted call did not activate the module. The
        // script is used up after one call.
        QCOMPARE(codeOf(m_ativar(2, 1, kCode, kOwner, 35)), QStringLiteral("04000"));
    }

    // Calls from several threads at once are taken one at a time: nothing is lost or mixed up.
    void concurrentCallsAreSerialised()
    {
        activate();
        const int threads = 4;
        const int calls = 100;
        std::atomic<int> mismatches{0};
        QVector<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            // Each thread has its own range of session numbers: thread 2, call 7 uses 300007. Odd
            // calls update the software and even calls consult.
            workers << QThread::create([this, t, &mismatches] {
                for (int i = 0; i < calls; ++i) {
                    const int session = 100000 * (t + 1) + i;
                    const char* raw = i % 2 ? m_atualizar(session, kCode) : m_consultar(session);
                    const QString expected = QStringLiteral("%1|").arg(session, 6, 10, QLatin1Char('0'));
                    // The thread yields before reading the returned text. An answer from another
                    // thread left there in the meantime would then show as a wrong session prefix.
                    QThread::yieldCurrentThread();
                    if (!QString::fromUtf8(raw).startsWith(expected))
                        ++mismatches;
                }
            });
        }
        for (QThread* worker : workers)
            worker->start();
        for (QThread* worker : workers) {
            // Each thread gets a minute. The thread objects are deleted only after they have
            // finished.
            QVERIFY(worker->wait(60000));
            delete worker;
        }
        QCOMPARE(mismatches.load(), 0);
        const QStringList log = decodedLog(m_logs(next(), kCode));
        // Each of the 200 updates, four threads times 50 odd calls, must appear once in the log.
        QCOMPARE(log.filter(QStringLiteral("Software básico atualizado")).size(), threads * calls / 2);
    }

private:
    // Casts the resolved address to the member's function type. The failure message is the
    // export's name when the library lacks it.
    template <typename Fn> void resolve(Fn& function, const char* name)
    {
        function = reinterpret_cast<Fn>(m_library.resolve(name));
        QVERIFY2(function, name);
    }

    // Increments first, so sessions start at 1 after init.
    int next() { return ++m_session; }

    // Uses the owner, certificate option 1 and UF 35, and fails the test unless the module answers
    // 04000. It cannot be called twice without a reset between.
    void activate() { QCOMPARE(codeOf(m_ativar(next(), 1, kCode, kOwner, 35)), QStringLiteral("04000")); }

    // Registers the same pair and signature that sampleSale(true) puts into sales, so later sales
    // and tests are accepted.
    void link()
    {
        QCOMPARE(codeOf(m_associar(next(), kCode, pair().constData(), signature().constData())),
                 QStringLiteral("13000"));
    }

    // ConsultarSAT takes no activation code. Every other function goes through callWithCode with
    // the right code.
    QByteArray callNamed(const QString& function)
    {
        if (function == QLatin1String("ConsultarSAT"))
            return m_consultar(next());
        return callWithCode(function, kCode);
    }

    // Calls one function by name with the given code and fixed arguments for the rest. Any name
    // not listed falls through to ConsultarUltimaSessaoFiscal.
    QByteArray callWithCode(const QString& function, const char* code)
    {
        // The session number is taken first, so each call uses up exactly one number.
        const int s = next();
        const QByteArray sale = sampleSale(true);
        const QByteArray dhcp = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE</tipoInter>"
                                "<tipoLan>DHCP</tipoLan><proxy>0</proxy></config>";
        if (function == QLatin1String("EnviarDadosVenda"))
            return m_venda(s, code, sale.constData());
        if (function == QLatin1String("CancelarUltimaVenda"))
            return m_cancelar(s, code, "CFe0", "<CFeCanc/>");
        if (function == QLatin1String("TesteFimAFim"))
            return m_fimAFim(s, code, sale.constData());
        if (function == QLatin1String("ConsultarStatusOperacional"))
            return m_status(s, code);
        if (function == QLatin1String("ConsultarStatusOperacionalMFE"))
            return m_statusMfe(s, code);
        // Asks for session 999999, which the tests never use.
        if (function == QLatin1String("ConsultarNumeroSessao"))
            return m_sessao(s, code, 999999);
        if (function == QLatin1String("ConfigurarInterfaceDeRede"))
            return m_rede(s, code, dhcp.constData());
        if (function == QLatin1String("ConfigurarInterfaceDeRedeMFE"))
            return m_redeMfe(s, code, (dhcp + "|||").constData());
        if (function == QLatin1String("AssociarAssinatura"))
            return m_associar(s, code, pair().constData(), signature().constData());
        if (function == QLatin1String("AtualizarSoftwareSAT"))
            return m_atualizar(s, code);
        if (function == QLatin1String("ExtrairLogs"))
            return m_logs(s, code);
        if (function == QLatin1String("BloquearSAT"))
            return m_bloquear(s, code);
        if (function == QLatin1String("DesbloquearSAT"))
            return m_desbloquear(s, code);
        if (function == QLatin1String("TrocarCodigoDeAtivacao"))
            return m_trocar(s, code, 1, "outro-codigo", "outro-codigo");
        return m_ultimaFiscal(s, code);
    }

    // Runs one call in a new process on the same state folder.
    QByteArray probe(const QList<QByteArray>& arguments)
    {
        // The helper gets the library path first, then the function and its arguments, and prints
        // the answer on its standard output.
        QStringList args{QStringLiteral(ORVO_SIMULATOR_PATH)};
        for (const QByteArray& argument : arguments)
            args << QString::fromUtf8(argument);
        QProcess process;
        process.start(QStringLiteral(ORVO_SIMPROBE_PATH), args);
        // A timeout or nonzero exit gives text starting with "probe failed: " and the error
        // output, which no comparison expects.
        if (!process.waitForFinished(20000) || process.exitCode() != 0)
            return QByteArray("probe failed: ") + process.readAllStandardError();
        return process.readAllStandardOutput();
    }

    // The library path is given at build time. It is loaded in initTestCase and stays loaded for
    // every test.
    QLibrary m_library{QStringLiteral(ORVO_SIMULATOR_PATH)};
    // The current test's state folder, replaced in init.
    QScopedPointer<QTemporaryDir> m_dir;
    // The last session number used. next() and the tests that use session numbers directly keep it
    // current.
    int m_session = 0;
    AtivarSATFn m_ativar = nullptr;
    EnviarDadosVendaFn m_venda = nullptr;
    CancelarUltimaVendaFn m_cancelar = nullptr;
    ConsultarSATFn m_consultar = nullptr;
    TesteFimAFimFn m_fimAFim = nullptr;
    ConsultarStatusOperacionalFn m_status = nullptr;
    ConsultarStatusOperacionalMFEFn m_statusMfe = nullptr;
    ConsultarNumeroSessaoFn m_sessao = nullptr;
    ConsultarUltimaSessaoFiscalFn m_ultimaFiscal = nullptr;
    ConfigurarInterfaceDeRedeFn m_rede = nullptr;
    ConfigurarInterfaceDeRedeMFEFn m_redeMfe = nullptr;
    AssociarAssinaturaFn m_associar = nullptr;
    AtualizarSoftwareSATFn m_atualizar = nullptr;
    ExtrairLogsFn m_logs = nullptr;
    BloquearSATFn m_bloquear = nullptr;
    DesbloquearSATFn m_desbloquear = nullptr;
    TrocarCodigoDeAtivacaoFn m_trocar = nullptr;
    // Test hooks of the simulator: a reset that keeps the module, a factory reset, and a scripted
    // answer for the next call of a named function.
    Hook m_reset = nullptr;
    Hook m_factoryReset = nullptr;
    HookText m_setNextAnswer = nullptr;
};

// Builds main with a QCoreApplication and no GUI, and runs the test class.
QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
