// A module's whole life as the program lives it: every request goes through FiscalModule (its
// session numbers, handlers, post-processing and delivery) to the substitute driver.
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "network/wificonfig.h"
#include "settings/register.h"
#include "orvotest.h"
#include "profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Owner number sent in the activation and again in the link payload, and saved with
// Register::saveCnpjCompany; the activation with a different owner number is refused with 04002
// while this one is accepted, so the same value must be used in every place.
const QString kOwner = QStringLiteral("11222333000181");
// Placed in front of kOwner with no separator in the link payload, and saved with
// Register::saveCnpjSH before the link is sent.
const QString kHouse = QStringLiteral("12345678000195");
// Activation code used until the code change; after that request succeeds, "novo-codigo" is
// accepted and a request that still carries this code is refused with 16001.
const QString kCode = QStringLiteral("codigo-123");

// Records what the module emits, in emission order. It holds only signals emitted after it is
// constructed, so each test creates it just before the request whose signals it is meant to see.
class Recorder : public QObject
{
public:
    explicit Recorder(FiscalModule* module)
    {
        connect(module, &FiscalModule::timeout, this, [this] { events << QStringLiteral("timeout"); });
        connect(module, &FiscalModule::appendTable, this, [this](const QJsonObject& obj) { records << obj; });
        connect(module, &FiscalModule::progressExtracLogs, this, [this](double value) { progress << value; });
    }
    // One "timeout" entry per timeout signal; the fault checks expect exactly one entry, or none.
    QStringList events;
    // Each object passed by appendTable; during a log extraction these are the log rows, with
    // serialnumber, datetime and details keys.
    QList<QJsonObject> records;
    // Every progress value reported during an extraction; the checks look only at the last one,
    // which must be 1.0.
    QList<double> progress;
};

// Parses the answer as a JSON array of {name, value} objects and returns the value of the first
// row whose name matches exactly, leading spaces included. If nothing matches, or the text is not
// a JSON array, it returns "(no row …)" so that a failed QCOMPARE names the missing row. A row
// whose value is empty returns an empty string.
QString valueOf(const QString& rows, const QString& name)
{
    for (const QJsonValue& row : QJsonDocument::fromJson(rows.toUtf8()).array())
        if (row.toObject().value(QStringLiteral("name")).toString() == name)
            return row.toObject().value(QStringLiteral("value")).toString();
    return QStringLiteral("(no row %1)").arg(name);
}

QString codeOf(const QString& payload)
{
    // Field 1 of a pipe-separated answer: for "123456|08000|…" this gives "08000". An answer with
    // no "|" gives an empty string.
    return payload.section(QLatin1Char('|'), 1, 1);
}

} // namespace

class TestSimulatorWalk : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test function; the driver is chosen here, before any FiscalModule is
    // constructed.
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        m_profile.isolate();
        OrvoTest::startLog();
        OrvoTest::useSimulatorDriver();
    }

    void init()
    {
        // Each test function gets a new state directory, so lifeOfAModule starts from a new module
        // and no fault row inherits state from an earlier one. Resetting the pointer deletes the
        // previous directory.
        m_state.reset(new QTemporaryDir);
        QVERIFY(m_state->isValid());
        // Set before the FiscalModule is constructed. A child process started with QProcess
        // inherits it, which is how the probe at the end finds the same state.
        qputenv("ORVO_SIM_STATE_DIR", m_state->path().toLocal8Bit());
        // Clears any fault left by an earlier row so that the walk runs without faults.
        qunsetenv("ORVO_SIM_FAULT");
    }

    // Runs after each test function, including one that failed partway, so a fault never leaks
    // into the next test.
    void cleanup() { qunsetenv("ORVO_SIM_FAULT"); }

    // A single ordered walk: each step depends on the state left by the one before it. The link
    // needs an activated module, the code change decides which code the later steps use, and the
    // log check expects the events in this order.
    void lifeOfAModule()
    {
        FiscalModule module;
        // Every log record read back later must carry this serial number.
        module.setSerialNumber(QStringLiteral("900004019"));

        // A new module: it answers, its status says it is not activated, and it is not blocked.
        QCOMPARE(codeOf(send(module, FiscalCode::CONSULTAR_SAT, QString())), QStringLiteral("08000"));
        // Before activation any code is answered with 10000. After activation a wrong code gets
        // 10001, as the later step shows.
        QString rows = send(module, FiscalCode::CONSULTA_STATUS_OP, QStringLiteral("qualquer"));
        QCOMPARE(valueOf(rows, QStringLiteral("Código EEEEE")), QStringLiteral("10000"));
        QCOMPARE(valueOf(rows, QStringLiteral("Estado de operação do SAT")), QStringLiteral("DESBLOQUEADO (0)"));
        rows = send(module, FiscalCode::CONSULTA_STATUS_OP_MFE, QStringLiteral("qualquer"));
        QCOMPARE(valueOf(rows, QStringLiteral("Tipo de ambiente")), QStringLiteral("Não ativado (0)"));
        QCOMPARE(valueOf(rows, QStringLiteral("UF")), QStringLiteral("Desativado (0)"));
        QVERIFY(rows.contains(QStringLiteral("  REDE WIFI")));

        // Activation: wrong data refused, then activated, then a second activation refused.
        QCOMPARE(codeOf(send(module, FiscalCode::ATIVAR_SAT, "1|curto|" + kOwner + "|35")), QStringLiteral("04099"));
        QCOMPARE(codeOf(send(module, FiscalCode::ATIVAR_SAT, "1|" + kCode + "|11222333000100|35")),
                 QStringLiteral("04002"));
        QCOMPARE(codeOf(send(module, FiscalCode::ATIVAR_SAT, "1|" + kCode + "|" + kOwner + "|35")),
                 QStringLiteral("04000"));
        // Fields 1 to 2 keep both the result code and its message text.
        QCOMPARE(send(module, FiscalCode::ATIVAR_SAT, "1|" + kCode + "|" + kOwner + "|35").section('|', 1, 2),
                 QStringLiteral("04003|SAT já ativado"));
        rows = send(module, FiscalCode::CONSULTA_STATUS_OP_MFE, QStringLiteral("errado"));
        QCOMPARE(valueOf(rows, QStringLiteral("Código EEEEE")), QStringLiteral("10001"));
        rows = send(module, FiscalCode::CONSULTA_STATUS_OP_MFE, kCode);
        QCOMPARE(valueOf(rows, QStringLiteral("UF")), QStringLiteral("SÃO PAULO (35)"));
        QCOMPARE(valueOf(rows, QStringLiteral("Tipo de ambiente")), QStringLiteral("Testes (2)"));

        // The interfaces as the network dialog packs them: cable, then Wi-Fi with a fixed address.
        NetworkConfig network;
        // Configured with the setters the network dialog uses. Priority 1 for the cable and 2 for
        // Wi-Fi is why the status lists Rede 1 as ETHE and Rede 2 as WIFI.
        network.lanConfig()->setEnable(true);
        network.lanConfig()->setPriority(1);
        network.lanConfig()->setLanType(QStringLiteral("DHCP"));
        network.lanConfig()->setProxy(0);
        network.wifiConfig()->setEnable(true);
        network.wifiConfig()->setPriority(2);
        network.wifiConfig()->setSsid(QStringLiteral("LOJA_TESTE"));
        network.wifiConfig()->setCode(QStringLiteral("senha-wifi"));
        network.wifiConfig()->setPrivacy(QStringLiteral("WPA2-PERSONAL"));
        network.wifiConfig()->lanConfig()->setLanType(QStringLiteral("IPFIX"));
        network.wifiConfig()->lanConfig()->setLanIP(QStringLiteral("10.0.0.50"));
        network.wifiConfig()->lanConfig()->setLanMask(QStringLiteral("255.255.255.0"));
        network.wifiConfig()->lanConfig()->setLanGW(QStringLiteral("10.0.0.1"));
        network.wifiConfig()->lanConfig()->setProxy(0);
        network.gprsConfig()->setEnable(false);
        // The payload is the code, "|", then the whole XML from packToXml.
        QCOMPARE(codeOf(send(module, FiscalCode::CONFIG_REDE_MFE, kCode + "|" + network.packToXml())),
                 QStringLiteral("12000"));
        // Truncated XML is refused with 12002. The status read afterwards still shows the accepted
        // configuration, so a refused one leaves the stored settings as they were.
        QCOMPARE(codeOf(send(module, FiscalCode::CONFIG_REDE_MFE, kCode + "|<config><tipoInter>ETHE||")),
                 QStringLiteral("12002"));
        rows = send(module, FiscalCode::CONSULTA_STATUS_OP_MFE, kCode);
        QCOMPARE(valueOf(rows, QStringLiteral("  Tipo da interface da Rede 1")), QStringLiteral("ETHE"));
        QCOMPARE(valueOf(rows, QStringLiteral("  Tipo da interface da Rede 2")), QStringLiteral("WIFI"));
        QCOMPARE(valueOf(rows, QStringLiteral("  Endereço IP da Rede 2")), QStringLiteral("10.0.0.50"));
        QCOMPARE(valueOf(rows, QStringLiteral("  Nome(SSID) da Redes Wifi")), QStringLiteral("LOJA_TESTE"));
        // The Wi-Fi password must not appear anywhere in the status answer.
        QVERIFY(!rows.contains(QStringLiteral("senha-wifi")));
        // The older network request, carrying only the cable's XML, is also accepted.
        QCOMPARE(codeOf(send(module, FiscalCode::CONFIG_REDE, kCode + "|" + network.lanConfig()->packToXml())),
                 QStringLiteral("12000"));

        // Link, as the settings dialog records it and the functions page sends it.
        const QString signature(344, QLatin1Char('S'));
        // Saved as the settings dialog saves them before the link request is sent.
        Register::saveLinkedModule(true);
        Register::saveCnpjSH(kHouse);
        Register::saveCnpjCompany(kOwner);
        Register::saveCnpjSignature(signature);
        QCOMPARE(codeOf(send(module, FiscalCode::ASSOCIAR_ASSINATURA, kCode + "|" + kHouse + kOwner + "|short")),
                 QStringLiteral("13003"));
        QCOMPARE(codeOf(send(module, FiscalCode::ASSOCIAR_ASSINATURA, kCode + "|" + kHouse + kOwner + "|" + signature)),
                 QStringLiteral("13000"));

        // The end-to-end test: the program's sample sale, signed; the time stamp made readable.
        const QStringList test = send(module, FiscalCode::TESTE_FIM_A_FIM, kCode).split(QLatin1Char('|'));
        QCOMPARE(test.value(1), QStringLiteral("09000"));
        QVERIFY2(QDateTime::fromString(test.value(6), QStringLiteral("dd/MM/yyyy hh:mm:ss")).isValid(),
                 qPrintable(test.value(6)));
        QVERIFY(QRegularExpression(QStringLiteral("^CFe[0-9]{44}$")).match(test.value(8)).hasMatch());
        QVERIFY(QByteArray::fromBase64(test.value(5).toLatin1()).contains(kOwner.toLatin1()));

        // Block, block again, unblock.
        QCOMPARE(codeOf(send(module, FiscalCode::BLOQUEAR_SAT, kCode)), QStringLiteral("16000"));
        QCOMPARE(send(module, FiscalCode::BLOQUEAR_SAT, kCode).section('|', 1, 2),
                 QStringLiteral("16002|Equipamento SAT já está bloqueado"));
        rows = send(module, FiscalCode::CONSULTA_STATUS_OP, kCode);
        QCOMPARE(valueOf(rows, QStringLiteral("Estado de operação do SAT")),
                 QStringLiteral("BLOQUEIO CONTRIBUINTE (2)"));
        QCOMPARE(codeOf(send(module, FiscalCode::DESBLOQUEAR_SAT, kCode)), QStringLiteral("17000"));

        // Code change: a wrong confirmation changes nothing; then the new code holds, the old not.
        QSignalSpy newCode(&module, &FiscalModule::newActivationCodeChanged);
        // Layout "code|1|new|confirmation". A confirmation that differs from the new code gives
        // 18001.
        QCOMPARE(codeOf(send(module, FiscalCode::TROCA_COD_ATIVACAO, kCode + "|1|novo-codigo|outro-codigo")),
                 QStringLiteral("18001"));
        QCOMPARE(newCode.count(), 0);
        QCOMPARE(codeOf(send(module, FiscalCode::TROCA_COD_ATIVACAO, kCode + "|1|novo-codigo|novo-codigo")),
                 QStringLiteral("18000"));
        // After success the module exposes the new code itself.
        QCOMPARE(module.newActivationCode(), QStringLiteral("novo-codigo"));
        // The old code no longer opens the module.
        QCOMPARE(codeOf(send(module, FiscalCode::BLOQUEAR_SAT, kCode)), QStringLiteral("16001"));

        // The module's log, read by the program, lists those events in order.
        Recorder recorder(&module);
        const QString extracted = send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("novo-codigo"));
        QCOMPARE(codeOf(extracted), QStringLiteral("15000"));
        const QStringList expected = {
            "Módulo novo",           "Módulo ativado",           "Assinatura do AC registrada", "Teste fim a fim",
            "Equipamento bloqueado", "Equipamento desbloqueado", "Código de ativação alterado"};
        // The index advances only when a record contains the next expected text. The events must
        // therefore appear in this order, but other records may sit between them. Every record,
        // matched or not, must carry the serial number and a non-empty datetime.
        int at = 0;
        for (const QJsonObject& record : qAsConst(recorder.records)) {
            QCOMPARE(record.value(QStringLiteral("serialnumber")).toString(), QStringLiteral("900004019"));
            QVERIFY(!record.value(QStringLiteral("datetime")).toString().isEmpty());
            if (at < expected.size() && record.value(QStringLiteral("details")).toString().contains(expected.at(at)))
                ++at;
        }
        QCOMPARE(at, expected.size());
        QVERIFY(qFuzzyCompare(recorder.progress.last(), 1.0));

        // The program asks for the session before this one: the log extraction's own answer.
        QCOMPARE(send(module, FiscalCode::CONSULTAR_NUM_SESSAO, QStringLiteral("novo-codigo")), extracted);
        // The fiscal-session lookup is expected to give 19003 in field 1.
        QCOMPARE(
            send(module, FiscalCode::CONSULTAR_ULTIMA_SESSAO_FISCAL, QStringLiteral("novo-codigo")).section('|', 1, 1),
            QStringLiteral("19003"));

        // A restarted program (a new process loading the library) finds the module as it was left.
        QProcess probe;
        probe.start(QStringLiteral(ORVO_SIMPROBE_PATH),
                    {QStringLiteral(ORVO_SIMULATOR_PATH), QStringLiteral("ConsultarStatusOperacional"),
                     QStringLiteral("7"), QStringLiteral("novo-codigo")});
        // Allows 20 seconds, since it includes starting a new process.
        QVERIFY(probe.waitForFinished(20000));
        const QStringList status = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('|'));
        QCOMPARE(status.value(1), QStringLiteral("10000"));
        // Field 27 of the raw answer is expected to be "0", and field 25 must be non-empty.
        QCOMPARE(status.value(27), QStringLiteral("0"));
        QVERIFY(!status.value(25).isEmpty()); // the certificate of the activation
    }

    // Each fault the simulator can be given reaches the pages the way the program treats it.
    void faults_data()
    {
        // Each row gives the fault text put into ORVO_SIM_FAULT, the request code, and the kind
        // that selects which checks faults() makes. One fault text can combine several faults
        // separated by spaces, as the last row does.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty answer") << QStringLiteral("empty") << int(FiscalCode::CONSULTAR_SAT)
                                      << QStringLiteral("timeout");
        QTest::newRow("null pointer") << QStringLiteral("null") << int(FiscalCode::BLOQUEAR_SAT)
                                      << QStringLiteral("timeout");
        QTest::newRow("empty status") << QStringLiteral("empty") << int(FiscalCode::CONSULTA_STATUS_OP)
                                      << QStringLiteral("timeout rows");
        QTest::newRow("malformed") << QStringLiteral("malformed") << int(FiscalCode::CONSULTAR_SAT)
                                   << QStringLiteral("as is");
        QTest::newRow("slow") << QStringLiteral("delay=1200") << int(FiscalCode::CONSULTAR_SAT)
                              << QStringLiteral("late");
        QTest::newRow("long log") << QStringLiteral("log=2500") << int(FiscalCode::EXTRAIR_LOG)
                                  << QStringLiteral("records");
        // Real units' ways, shown as they come.
        QTest::newRow("busy unit") << QStringLiteral("busy=1") << int(FiscalCode::CONSULTAR_SAT)
                                   << QStringLiteral("busy");
        QTest::newRow("27 status fields")
            << QStringLiteral("status27") << int(FiscalCode::CONSULTA_STATUS_OP) << QStringLiteral("27 rows");
        QTest::newRow("zero dates") << QStringLiteral("zero-dates") << int(FiscalCode::CONSULTA_STATUS_OP)
                                    << QStringLiteral("no dates");
        QTest::newRow("an MF-e's log") << QStringLiteral("log=30 log-pipes log-wrapped log-cut-utf8 log-crlf")
                                       << int(FiscalCode::EXTRAIR_LOG) << QStringLiteral("odd log");
    }

    // Sets the fault before the FiscalModule is constructed and sends one request. It then checks
    // that sendMessage returns at once and that the answer arrives later through the received
    // signal.
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(QString, kind);
        qputenv("ORVO_SIM_FAULT", fault.toUtf8());
        FiscalModule module;
        Recorder recorder(&module);
        QSignalSpy received(&module, &FiscalModule::received);
        QElapsedTimer timer;
        timer.start();
        module.sendMessage(code, QStringLiteral("abc"));
        // 500 ms is well below the 1200 ms delay fault, so a call that waited for the driver would
        // fail here.
        QVERIFY(timer.elapsed() < 500); // the page is never held up
        // At 600 ms into the 1200 ms delay, nothing must have been delivered yet.
        if (kind == QLatin1String("late")) {
            QTest::qWait(600);
            QCOMPARE(received.count(), 0);
        }
        // Every kind reads the first answer received, within 15 seconds.
        QVERIFY(received.wait(15000));
        const QString payload = received.first().at(0).toJsonObject().value(QStringLiteral("payload")).toString();
        // An empty answer and a null pointer are both turned into six digits, "|EEEEE|TIMEOUT",
        // with exactly one timeout signal.
        if (kind == QLatin1String("timeout")) {
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{6}\\|EEEEE\\|TIMEOUT$")).match(payload).hasMatch(),
                     qPrintable(payload));
            QCOMPARE(recorder.events, QStringList{QStringLiteral("timeout")});
        } else if (kind == QLatin1String("timeout rows")) {
            const QJsonArray rows = QJsonDocument::fromJson(payload.toUtf8()).array();
            QCOMPARE(rows.size(), 3);
            QCOMPARE(rows.at(2).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("TIMEOUT"));
            QCOMPARE(recorder.events, QStringList{QStringLiteral("timeout")});
        } else if (kind == QLatin1String("as is")) {
            QVERIFY2(payload.startsWith(QStringLiteral("#ERR#")) && !payload.contains(QLatin1Char('|')),
                     qPrintable(payload));
            QVERIFY(recorder.events.isEmpty());
        } else if (kind == QLatin1String("late")) {
            // The answer cannot arrive before the configured 1200 ms.
            QVERIFY(timer.elapsed() >= 1200);
            QCOMPARE(codeOf(payload), QStringLiteral("08000"));
        } else if (kind == QLatin1String("busy")) {
            // The busy reply is passed on as the unit gave it, with no timeout.
            QCOMPARE(payload.section(QLatin1Char('|'), 1, 2),
                     QStringLiteral("08098|SAT em processamento. Tente novamente."));
            QVERIFY(recorder.events.isEmpty());
        } else if (kind == QLatin1String("27 rows")) {
            // The expiry row exists with an empty value, since a missing row would give the "(no
            // row" text. The operation-state row is absent.
            QCOMPARE(QJsonDocument::fromJson(payload.toUtf8()).array().size(), 27);
            QCOMPARE(valueOf(payload, QStringLiteral("Vencimento do certificado instalado")), QString());
            QVERIFY(!payload.contains(QStringLiteral("Estado de operação do SAT")));
        } else if (kind == QLatin1String("no dates")) {
            // Fourteen zeros are no date: the row says so.
            QCOMPARE(valueOf(payload, QStringLiteral("Ultima transmissão para Sefaz")),
                     QStringLiteral("NÃO DISPONÍVEL"));
            QCOMPARE(valueOf(payload, QStringLiteral("Última comunicação")), QStringLiteral("NÃO DISPONÍVEL"));
            QCOMPARE(valueOf(payload, QStringLiteral("Estado de operação do SAT")), QStringLiteral("DESBLOQUEADO (0)"));
        } else if (kind == QLatin1String("odd log")) {
            // CR LF in the Base64 is skipped, the "|" stays in the text, the wrapped rest is a row
            // of its own, and the cut character is read as Windows-1252, not as a replacement mark.
            const QList<QJsonObject>& r = recorder.records;
            // 30 log lines are configured, yet 32 records arrive: the wrapped rest becomes a row
            // of its own. Row 2 is that rest, with an empty datetime.
            QCOMPARE(r.size(), 32);
            QCOMPARE(r.value(3).value(QStringLiteral("details")).toString(),
                     QStringLiteral("Linha de teste 3 de 30 [tempo|01h00m00s]"));
            QCOMPARE(r.value(2).value(QStringLiteral("details")).toString(), QStringLiteral("ste 2 de 30"));
            QCOMPARE(r.value(2).value(QStringLiteral("datetime")).toString(), QString());
            QCOMPARE(r.value(4).value(QStringLiteral("details")).toString(),
                     QStringLiteral("Linha de teste 4 de 30 sess\u00C3o"));
            for (const QJsonObject& record : r)
                QVERIFY(!record.value(QStringLiteral("details")).toString().contains(QChar::ReplacementCharacter));
        } else {
            // Reached only by the "records" kind: all 2500 lines arrive as records in order, and
            // progress ends at 1.0.
            QCOMPARE(recorder.records.size(), 2500);
            QCOMPARE(recorder.records.last().value(QStringLiteral("details")).toString(),
                     QStringLiteral("Linha de teste 2500 de 2500"));
            QVERIFY(qFuzzyCompare(recorder.progress.last(), 1.0));
        }
    }

private:
    // Attaches the spy before sending so the answer is caught. It waits up to 15 seconds, and on
    // timeout returns "(no answer)", whose codeOf is empty, so every comparison of a result code
    // fails. Otherwise it returns the payload field of the signal's first argument.
    static QString send(FiscalModule& module, int code, const QString& data)
    {
        QSignalSpy spy(&module, &FiscalModule::received);
        module.sendMessage(code, data);
        if (!spy.wait(15000))
            return QStringLiteral("(no answer)");
        return spy.takeFirst().at(0).toJsonObject().value(QStringLiteral("payload")).toString();
    }

    OrvoTest::Profile m_profile;
    QScopedPointer<QTemporaryDir> m_state;
};

// Runs the tests under a QCoreApplication without a GUI. Its event loop is what lets the spies'
// wait calls receive the module's signals.
QTEST_GUILESS_MAIN(TestSimulatorWalk)
#include "tst_simulatorwalk.moc"
