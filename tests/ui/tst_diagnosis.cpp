#include "../connectivity/ntpresponder.h"
#include "fiscal/fiscalcode.h"
#include "settings/register.h"
#include "settings/settings.h"
#include "ui/diagnosis.h"
#include "ui/functionrequest.h"
#include "orvotest.h"
#include "profile.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Activation code put in the settings; the report test checks it appears neither in the report
// text nor in the saved PDF, even when the module echoes it back.
const QString kCode = QStringLiteral("Segredo-9x7Q");
// The literal prefix is exactly 24 characters, so the report test's left(24) check looks only at
// it and not at the 320 padding characters.
const QString kSignature = QStringLiteral("QXNzaW5hdHVyYVNlY3JldGE=") + QString(320, QLatin1Char('Z'));
// State names in the form the settings form stores them: number, abbreviation, name. RJ is the
// state used for a unit without the status function.
const QString kSp = QStringLiteral("35 - SP - SÃO PAULO");
const QString kRj = QStringLiteral("33 - RJ - RIO DE JANEIRO");

// An out-of-range step gives an empty map through value(), so the result is an empty string and a
// comparison fails instead of crashing.
QString stateOf(const Diagnosis& diagnosis, int step)
{
    return diagnosis.steps().value(step).toMap().value(QStringLiteral("state")).toString();
}

// Used both in comparisons and as the failure text when a step is not ok.
QString outcomeOf(const Diagnosis& diagnosis, int step)
{
    return diagnosis.steps().value(step).toMap().value(QStringLiteral("outcome")).toString();
}

// Stands in for the tax authority's service: whatever answers on its port counts as reached,
// even when the secure channel then fails.
class ServiceStandIn : public QTcpServer
{
public:
    ServiceStandIn()
    {
        // Port 0 lets the system pick a free port, which run() reads back through serverPort().
        listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection in one signal, since several can queue before the
            // slot runs. Each socket gets a bare HTTP status line and is closed; the sockets are
            // children of the server.
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->write("HTTP/1.0 200 OK\r\n\r\n");
                socket->disconnectFromHost();
            }
        });
    }
};

// Turns each finding into area=levelName, e.g. area certificate with level atenção gives
// "certificate=atenção", the form the data rows use.
QStringList levelsOf(const QVariantMap& verdict)
{
    QStringList levels;
    for (const QVariant& item : verdict.value(QStringLiteral("findings")).toList()) {
        const QVariantMap finding = item.toMap();
        levels << finding.value(QStringLiteral("area")).toString() + QLatin1Char('=') +
                      finding.value(QStringLiteral("levelName")).toString();
    }
    return levels;
}
} // namespace

// The diagnosis as the technician runs it: four steps against the substitute module and local
// stand-ins for the NTP server and the tax authority's service, then the report.
class TestDiagnosis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unhealthyUnits_data();
    void unhealthyUnits();
    void reportSaysItAllAndKeepsSecrets();
    void failedStepsStillGiveAVerdict();
    void reportIntoAFolderThatIsNot();

private:
    bool run(Diagnosis& diagnosis);
    void writeFault(const QString& text);

    // Its isolate() call in initTestCase keeps settings, the register and the simulator's fault
    // file inside a sandboxed profile.
    OrvoTest::Profile m_profile;
    QTemporaryDir m_out;
    OrvoTest::Simulator m_simulator;
    Settings* m_settings = nullptr;
    NtpResponder* m_ntp = nullptr;
    ServiceStandIn* m_web = nullptr;
};

void TestDiagnosis::initTestCase()
{
    // The profile and output folder must be usable before isolate() or load() can work.
    QVERIFY(m_profile.isValid() && m_out.isValid());
    m_profile.isolate();
    // If the simulator cannot load, the whole case stops with its error string.
    QVERIFY2(m_simulator.load(), qPrintable(m_simulator.errorString()));
    OrvoTest::startLog();
    m_settings = new Settings(this);
    m_ntp = new NtpResponder;
    m_web = new ServiceStandIn;
}

void TestDiagnosis::init()
{
    // Reset and factory reset together, so nothing from the previous test (activation, block,
    // answers queued with setNextAnswer) carries over.
    m_simulator.reset();
    m_simulator.factoryReset();
    // An empty fault text is the healthy unit.
    writeFault(QString());
    m_settings->setDllPath(QStringLiteral(ORVO_SIMULATOR_PATH));
    m_settings->setActivateCode(kCode);
    m_settings->setCnpj(QStringLiteral("61.099.008/0001-41"));
    m_settings->setCnpjSH(QStringLiteral("16.716.114/0001-72"));
    m_settings->setCnpjSignature(kSignature);
    m_settings->setCertificateType(QStringLiteral("1 - AC-SAT"));
    m_settings->setUfName(kSp);
    m_settings->setManufactorer(QStringLiteral("NB-ORBITAL"));
    m_settings->setActive(true);
    // The state is saved to the register as well as the settings; failedStepsStillGiveAVerdict
    // changes both together.
    Register::saveUfFed(kSp);
    // An activated unit: it has a certificate and has reached the tax authority.
    FunctionRequest requests;
    requests.setSettings(m_settings);
    // Built from the same settings, so the code and CNPJ the diagnosis later uses are the ones the
    // unit was activated with.
    const QVariantMap activate = requests.build(FunctionRequest::Activate);
    FiscalModule module;
    module.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
    const QJsonObject answer = OrvoTest::send(module, activate.value(QStringLiteral("code")).toInt(),
                                              activate.value(QStringLiteral("data")).toString());
    // The second pipe-separated field of the answer is the return code. init fails unless it
    // equals the expected value, so no test runs on a unit that was not activated.
    QCOMPARE(OrvoTest::payloadOf(answer).section(QLatin1Char('|'), 1, 1), QStringLiteral("04000"));
}

// The file is truncated on every call. QVERIFY only returns from this helper, so a failed open is
// recorded but the caller goes on.
void TestDiagnosis::writeFault(const QString& text)
{
    QFile file(m_profile.filePath(QStringLiteral("simulator/fault")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Returns false at once if start() did not leave the diagnosis running. Otherwise it returns true
// only when done arrived within 30 s and the diagnosis is no longer running and reports finished.
bool TestDiagnosis::run(Diagnosis& diagnosis)
{
    diagnosis.setSettings(m_settings);
    diagnosis.setNtpHost(QStringLiteral("127.0.0.1"));
    diagnosis.setNtpPort(m_ntp->port());
    diagnosis.setSpHost(QStringLiteral("127.0.0.1"));
    diagnosis.setSpPort(m_web->serverPort());
    // Each network check is limited to 3 s, well under the 30 s wait.
    diagnosis.setCheckTimeLimit(3000);
    QSignalSpy done(&diagnosis, &Diagnosis::done);
    diagnosis.start();
    if (!diagnosis.running())
        return false;
    return done.wait(30000) && !diagnosis.running() && diagnosis.finished();
}

// Columns: the fault text, the verdict's expected overallName, and one area=level finding that
// must be among the findings.
void TestDiagnosis::unhealthyUnits_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("overall");
    QTest::addColumn<QString>("finding");
    QTest::newRow("healthy") << ""
                             << "ok"
                             << "certificate=ok";
    QTest::newRow("certificate expiring") << "cert-expiring"
                                          << "atenção"
                                          << "certificate=atenção";
    QTest::newRow("certificate expired") << "cert-expired"
                                         << "crítico"
                                         << "certificate=crítico";
    QTest::newRow("memory at 96 %") << "memory-full"
                                    << "crítico"
                                    << "memory=crítico";
    QTest::newRow("12 days without communication") << "no-communication"
                                                   << "crítico"
                                                   << "communication=crítico";
    QTest::newRow("clock 10 minutes off") << "clock-off"
                                          << "atenção"
                                          << "clock=atenção";
    QTest::newRow("blocked by SEFAZ") << "sefaz-blocked"
                                      << "crítico"
                                      << "block=crítico";
}

// Whatever the fault, every step must still end ok: the faults show up in the verdict, not in the
// step states.
void TestDiagnosis::unhealthyUnits()
{
    QFETCH(QString, fault);
    QFETCH(QString, overall);
    QFETCH(QString, finding);
    writeFault(fault);
    Diagnosis diagnosis;
    QVERIFY(run(diagnosis));
    for (int step = 0; step < Diagnosis::StepCount; ++step)
        QVERIFY2(stateOf(diagnosis, step) == QLatin1String("ok"),
                 qPrintable(QString::number(step) + QLatin1Char(' ') + outcomeOf(diagnosis, step)));
    QCOMPARE(outcomeOf(diagnosis, Diagnosis::ConsultStep), QStringLiteral("08000: SAT em operação"));
    // The local responder agrees with this computer's clock, so the NTP step reports the clock as
    // right.
    QVERIFY2(outcomeOf(diagnosis, Diagnosis::NtpStep).contains(QStringLiteral("relógio deste computador está certo")),
             qPrintable(outcomeOf(diagnosis, Diagnosis::NtpStep)));
    QCOMPARE(diagnosis.verdict().value(QStringLiteral("overallName")).toString(), overall);
    QVERIFY2(levelsOf(diagnosis.verdict()).contains(finding), qPrintable(levelsOf(diagnosis.verdict()).join(' ')));
    // The NTP server answered: the clock finding knows which side is wrong.
    QVERIFY(diagnosis.verdict().value(QStringLiteral("figures")).toMap().contains(QStringLiteral("clockErrorSeconds")));
    // At least 28 status rows come back from the consult and status steps.
    QVERIFY(diagnosis.statusRows().size() >= 28);
    // The first identity row's value is the unit number that also starts the saved report's file
    // name.
    QCOMPARE(diagnosis.identity().value(0).toMap().value(QStringLiteral("value")).toString(),
             QStringLiteral("900004019"));
}

// An expiring certificate gives exactly one point needing attention, which the report's health
// line must state.
void TestDiagnosis::reportSaysItAllAndKeepsSecrets()
{
    writeFault(QStringLiteral("cert-expiring"));
    // A maker's library that echoes what it was given: the code must still not reach the report.
    m_simulator.setNextAnswer(QStringLiteral("ConsultarSAT"), QByteArray("000001|08000|SAT em operação (código ") +
                                                                  kCode.toUtf8() + "; " + kSignature.toUtf8() + ")||");
    Diagnosis diagnosis;
    QVERIFY(run(diagnosis));

    const QString text = diagnosis.reportText();
    for (const QString& expected :
         {QStringLiteral("Relatório de diagnóstico do módulo fiscal"), QStringLiteral("Ativador Orvo 01.00.14"),
          QStringLiteral("Computador: "), QStringLiteral("900004019"), QStringLiteral("NB-ORBITAL"),
          QStringLiteral("61.099.008/0001-41"), QStringLiteral("Saúde do módulo: 1 ponto pede atenção"),
          QStringLiteral("vence em 10 dias"), QStringLiteral("Vencimento do certificado instalado"),
          QStringLiteral("Consultar"), QStringLiteral("Estado Operacional"), QStringLiteral("Servidor de hora (NTP)"),
          QStringLiteral("Serviço da SEFAZ"), QStringLiteral("alcançado: https://127.0.0.1")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in:\n") + text));
    QVERIFY(text.contains(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy"))));
    // Neither the code nor the signature's prefix may appear anywhere in the text.
    QVERIFY2(!text.contains(kCode) && !text.contains(kSignature.left(24)), qPrintable(text));
    // Where the module echoed the code, the report shows eight asterisks in its place.
    QVERIFY(text.contains(QStringLiteral("SAT em operação (código ********")));

    // The folder is given as a file URL string. The result map carries ok and the path that was
    // written or tried.
    const QVariantMap saved = diagnosis.saveReport(QUrl::fromLocalFile(m_out.path()).toString());
    QVERIFY2(saved.value(QStringLiteral("ok")).toBool(), qPrintable(saved.value(QStringLiteral("path")).toString()));
    const QString path = saved.value(QStringLiteral("path")).toString();
    QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("diagnostico_900004019_")), qPrintable(text));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // A PDF header, and a size above 2000 bytes, so an empty document fails.
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.size() > 2000);
    // The raw bytes are checked as well, in case the code reached the PDF by another route than
    // the text.
    QVERIFY(!bytes.contains(kCode.toUtf8()));
}

void TestDiagnosis::failedStepsStillGiveAVerdict()
{
    // A state without the status function, a silent NTP server and a service that cannot be
    // reached: every step says why, and the verdict says the status is missing.
    m_settings->setUfName(kRj);
    Register::saveUfFed(kRj);
    // A responder of its own that never answers, so the shared one keeps its normal behaviour for
    // the other tests.
    NtpResponder silent;
    silent.setBehaviour(NtpResponder::Silent);
    Diagnosis diagnosis;
    diagnosis.setSettings(m_settings);
    diagnosis.setNtpHost(QStringLiteral("127.0.0.1"));
    diagnosis.setNtpPort(silent.port());
    // 300 ms per check; the NTP outcome shows it as "0.3 s".
    diagnosis.setCheckTimeLimit(300);
    QSignalSpy done(&diagnosis, &Diagnosis::done);
    diagnosis.start();
    // The second call comes while the first run is going, and the single done below proves it
    // started nothing.
    diagnosis.start(); // ignored while it runs
    QVERIFY(done.wait(30000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(stateOf(diagnosis, Diagnosis::ConsultStep), QStringLiteral("ok"));
    QCOMPARE(stateOf(diagnosis, Diagnosis::StatusStep), QStringLiteral("falhou"));
    // The failed status step names the state that has the function.
    QVERIFY(outcomeOf(diagnosis, Diagnosis::StatusStep).contains(QStringLiteral("SP")));
    QCOMPARE(stateOf(diagnosis, Diagnosis::NtpStep), QStringLiteral("falhou"));
    QVERIFY2(outcomeOf(diagnosis, Diagnosis::NtpStep).contains(QStringLiteral("não respondeu em 0.3 s")),
             qPrintable(outcomeOf(diagnosis, Diagnosis::NtpStep)));
    // No service host or port is set here, unlike run(), and the service step must fail.
    QCOMPARE(stateOf(diagnosis, Diagnosis::ServiceStep), QStringLiteral("falhou"));
    // With the status missing, the only finding left is response=crítico.
    QCOMPARE(levelsOf(diagnosis.verdict()), QStringList{QStringLiteral("response=crítico")});
    QVERIFY(diagnosis.reportText().contains(QStringLiteral("O módulo não informou o estado operacional.")));
}

// Saving into a folder that does not exist fails, still reports a path under that folder, and does
// not create it.
void TestDiagnosis::reportIntoAFolderThatIsNot()
{
    Diagnosis diagnosis;
    QVERIFY(run(diagnosis));
    const QString folder = m_out.filePath(QStringLiteral("pasta que não existe"));
    const QVariantMap saved = diagnosis.saveReport(folder);
    QVERIFY(!saved.value(QStringLiteral("ok")).toBool());
    QVERIFY(saved.value(QStringLiteral("path")).toString().startsWith(folder));
    QVERIFY(!QFileInfo::exists(folder));
}

QTEST_MAIN(TestDiagnosis)
#include "tst_diagnosis.moc"
