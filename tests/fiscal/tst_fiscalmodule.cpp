#include "fiscalcode.h"
#include "fiscalmodule.h"
#include "log.h"
#include "register.h"

#include <QJsonArray>
#include <QLibrary>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using SetNextAnswer = void (*)(const char*, const char*);
using SetNextNull = void (*)(const char*);
using SetNextDelay = void (*)(const char*, int);
using LastCall = int (*)(char*, int);
using Reset = void (*)();

// Every signal of one request, in the order the GUI thread saw them.
class Recorder : public QObject
{
public:
    explicit Recorder(FiscalModule* module)
    {
        connect(module, &FiscalModule::requestTx, this, [this] { events << QStringLiteral("requestTx"); });
        connect(module, &FiscalModule::requestRx, this,
                [this](bool data) { events << QStringLiteral("requestRx(%1)").arg(data ? "true" : "false"); });
        connect(module, &FiscalModule::timeout, this, [this] { events << QStringLiteral("timeout"); });
        connect(module, &FiscalModule::appendTable, this, [this](const QJsonObject& obj) {
            events << QStringLiteral("appendTable");
            records << obj;
        });
        connect(module, &FiscalModule::progressExtracLogs, this, [this](double value) {
            events << QStringLiteral("progress");
            progress << value;
        });
        connect(module, &FiscalModule::received, this, [this](const QJsonObject& obj) {
            events << QStringLiteral("received");
            results << obj;
        });
    }
    QStringList events;
    QList<QJsonObject> records;
    QList<double> progress;
    QList<QJsonObject> results;
};
} // namespace

class TestFiscalModule : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QLibrary m_simulator{QStringLiteral(ORVO_SIMULATOR_PATH)};
    SetNextAnswer m_setNextAnswer = nullptr;
    SetNextNull m_setNextNull = nullptr;
    SetNextDelay m_setNextDelay = nullptr;
    LastCall m_lastCall = nullptr;
    Reset m_reset = nullptr;
    Reset m_factoryReset = nullptr;

    QString lastCall()
    {
        const int size = m_lastCall(nullptr, 0);
        QByteArray buffer(size + 1, '\0');
        m_lastCall(buffer.data(), buffer.size());
        return QString::fromUtf8(buffer.constData());
    }

    static void setCounter(uint value)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NB-ORBITAL"),
                           QStringLiteral("Ativador Orvo"));
        if (value == 0)
            settings.remove(QStringLiteral("SECTION/SECTION"));
        else
            settings.setValue(QStringLiteral("SECTION/SECTION"), value);
    }

    static QJsonObject send(FiscalModule& module, int code, const QString& data)
    {
        QSignalSpy spy(&module, &FiscalModule::received);
        module.sendMessage(code, data);
        if (!spy.wait(15000))
            return QJsonObject();
        return spy.takeFirst().at(0).toJsonObject();
    }

    static QString payloadOf(const QJsonObject& obj) { return obj.value(QStringLiteral("payload")).toString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
        // The substitute driver keeps its module's state in a folder of its own; never the user's.
        qputenv("ORVO_SIM_STATE_DIR", m_dir.filePath(QStringLiteral("simulator")).toLocal8Bit());
        QVERIFY2(m_simulator.load(), qPrintable(m_simulator.errorString()));
        m_setNextAnswer = reinterpret_cast<SetNextAnswer>(m_simulator.resolve("OrvoSimSetNextAnswer"));
        m_setNextNull = reinterpret_cast<SetNextNull>(m_simulator.resolve("OrvoSimSetNextNull"));
        m_setNextDelay = reinterpret_cast<SetNextDelay>(m_simulator.resolve("OrvoSimSetNextDelay"));
        m_lastCall = reinterpret_cast<LastCall>(m_simulator.resolve("OrvoSimLastCall"));
        m_reset = reinterpret_cast<Reset>(m_simulator.resolve("OrvoSimReset"));
        m_factoryReset = reinterpret_cast<Reset>(m_simulator.resolve("OrvoSimFactoryReset"));
        QVERIFY(m_setNextAnswer && m_setNextNull && m_setNextDelay && m_lastCall && m_reset && m_factoryReset);

        Log* log = Log::instance();
        log->createDatabase(QStringLiteral("zev_db.db"));
        log->createTableMsgLog();
        log->createTableTransaction();
        log->createTableExtrairLogs();
        log->startThread();

        FiscalModule control;
        control.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
    }

    void init()
    {
        m_factoryReset(); // every test meets a new module
        m_reset();
        setCounter(0);
    }

    void firstRunStartsAtOneWithoutSeparator()
    {
        FiscalModule module;
        const QJsonObject obj = send(module, FiscalCode::CONSULTAR_SAT, QString());
        QCOMPARE(obj.value(QStringLiteral("code")).toString(), QStringLiteral("ConsultarSAT"));
        QCOMPARE(payloadOf(obj), QStringLiteral("000001|08000|SAT em operação||"));
        QCOMPARE(lastCall(), QStringLiteral("ConsultarSAT|1"));
    }

    void counterWrapsAfter999999()
    {
        setCounter(999999);
        FiscalModule module;
        QVERIFY(payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString())).startsWith(QStringLiteral("000001|")));
        QVERIFY(payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString())).startsWith(QStringLiteral("000002|")));
    }

    void damagedCounterStartsAgain()
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NB-ORBITAL"),
                           QStringLiteral("Ativador Orvo"));
        settings.setValue(QStringLiteral("SECTION/SECTION"), QStringLiteral("não é número"));
        settings.sync();
        FiscalModule module;
        QVERIFY(payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString())).startsWith(QStringLiteral("000001|")));
    }

    void driverArguments_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("call");
        QTest::newRow("activation") << int(FiscalCode::ATIVAR_SAT) << "1|código1|12345678000195|35"
                                    << "AtivarSAT|100|1|código1|12345678000195|35";
        QTest::newRow("activation, fields missing") << int(FiscalCode::ATIVAR_SAT) << "x"
                                                    << "AtivarSAT|100|0|||0";
        QTest::newRow("session lookup") << int(FiscalCode::CONSULTAR_NUM_SESSAO) << "abc"
                                        << "ConsultarNumeroSessao|100|abc|99";
        QTest::newRow("network MF-e, three parts") << int(FiscalCode::CONFIG_REDE_MFE) << "abc|A|B|C"
                                                   << "ConfigurarInterfaceDeRedeMFE|100|abc|A|B|C|";
        QTest::newRow("network MF-e, one part") << int(FiscalCode::CONFIG_REDE_MFE) << "abc|A"
                                                << "ConfigurarInterfaceDeRedeMFE|100|abc|A|||";
        QTest::newRow("network") << int(FiscalCode::CONFIG_REDE) << "abc|<config/>"
                                 << "ConfigurarInterfaceDeRede|100|abc|<config/>";
        QTest::newRow("signature") << int(FiscalCode::ASSOCIAR_ASSINATURA) << "abc|1111|sig"
                                   << "AssociarAssinatura|100|abc|1111|sig";
        QTest::newRow("code change") << int(FiscalCode::TROCA_COD_ATIVACAO) << "velho|2|novo|novo"
                                     << "TrocarCodigoDeAtivacao|100|velho|2|novo|novo";
        QTest::newRow("block, accented code") << int(FiscalCode::BLOQUEAR_SAT) << "ação"
                                              << "BloquearSAT|100|ação";
        QTest::newRow("unblock") << int(FiscalCode::DESBLOQUEAR_SAT) << "abc"
                                 << "DesbloquearSAT|100|abc";
        QTest::newRow("update") << int(FiscalCode::ATUALIZAR_SOFTWARE) << "abc"
                                << "AtualizarSoftwareSAT|100|abc";
        QTest::newRow("last fiscal session") << int(FiscalCode::CONSULTAR_ULTIMA_SESSAO_FISCAL) << "abc"
                                             << "ConsultarUltimaSessaoFiscal|100|abc";
        QTest::newRow("sale") << int(FiscalCode::ENVIAR_DADOS_VENDA) << "abc|<CFe/>"
                              << "EnviarDadosVenda|100|abc|<CFe/>";
        QTest::newRow("cancel") << int(FiscalCode::CANCELA_ULTIMA_VENDA) << "abc|CFe1|<CFeCanc/>"
                                << "CancelarUltimaVenda|100|abc|CFe1|<CFeCanc/>";
    }

    void driverArguments()
    {
        QFETCH(int, code);
        QFETCH(QString, data);
        QFETCH(QString, call);
        setCounter(99);
        FiscalModule module;
        QVERIFY(!send(module, code, data).isEmpty());
        QCOMPARE(lastCall(), call);
    }

    void emptyAnswerIsATimeout_data()
    {
        QTest::addColumn<bool>("null");
        QTest::newRow("empty text") << false;
        QTest::newRow("null pointer") << true;
    }

    void emptyAnswerIsATimeout()
    {
        QFETCH(bool, null);
        setCounter(41);
        if (null)
            m_setNextNull("ConsultarSAT");
        else
            m_setNextAnswer("ConsultarSAT", "");
        FiscalModule module;
        Recorder recorder(&module);
        const QJsonObject obj = send(module, FiscalCode::CONSULTAR_SAT, QString());
        QCOMPARE(obj.value(QStringLiteral("code")).toString(), QStringLiteral("ConsultarSAT"));
        QCOMPARE(payloadOf(obj), QStringLiteral("000042|EEEEE|TIMEOUT"));
        QCOMPARE(recorder.events, QStringList({"requestTx", "requestRx(false)", "timeout", "received"}));
    }

    void unloadableDriverIsATimeout()
    {
        FiscalModule module;
        module.setDll(QStringLiteral("/nonexistent/driver.so"));
        const QString payload = payloadOf(send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc")));
        module.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
        QCOMPARE(payload, QStringLiteral("000001|EEEEE|TIMEOUT"));
    }

    void codeChangeSetsNewCodeOnce()
    {
        FiscalModule module;
        QSignalSpy changed(&module, &FiscalModule::newActivationCodeChanged);
        const char* accepted = "000001|18000|Código de ativação alterado com sucesso||";
        m_setNextAnswer("TrocarCodigoDeAtivacao", accepted);
        send(module, FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("velho|1|novo123|novo123"));
        QCOMPARE(module.newActivationCode(), QStringLiteral("novo123"));
        QCOMPARE(changed.count(), 1);
        m_setNextAnswer("TrocarCodigoDeAtivacao", accepted);
        send(module, FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("velho|1|novo123|novo123"));
        QCOMPARE(changed.count(), 1);

        m_setNextAnswer("TrocarCodigoDeAtivacao", "000003|18001|Código de ativação inválido||");
        send(module, FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("velho|1|outro|outro"));
        QCOMPARE(module.newActivationCode(), QStringLiteral("novo123"));
        QCOMPARE(changed.count(), 1);
    }

    void codesWithoutDriverFunctionAreAnswered_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("NONE") << 0;
        QTest::newRow("COMUNICA_ICP_BRASIL") << 2;
        QTest::newRow("REINICIA_SAT") << 19;
        QTest::newRow("ENVIAR_STATUS_AC") << 20;
        QTest::newRow("out of range") << 77;
    }

    void codesWithoutDriverFunctionAreAnswered()
    {
        QFETCH(int, code);
        FiscalModule module;
        const QString payload = payloadOf(send(module, code, QStringLiteral("abc")));
        const QStringList fields = payload.split(QLatin1Char('|'));
        QCOMPARE(fields.value(0), QStringLiteral("000001"));
        QCOMPARE(fields.value(1), QStringLiteral("EEEEE"));
        QVERIFY(fields.value(2).contains(QStringLiteral("não suportada")));
        QCOMPARE(lastCall(), QString()); // the driver was never called
    }

    void utf8BothWays()
    {
        m_setNextAnswer("BloquearSAT", "000001|16000|Equipamento SAT bloqueado — ação concluída||");
        FiscalModule module;
        const QString payload = payloadOf(send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("çãé")));
        QCOMPARE(payload, QStringLiteral("000001|16000|Equipamento SAT bloqueado — ação concluída||"));
        QCOMPARE(lastCall(), QStringLiteral("BloquearSAT|1|çãé"));
    }

    void statusAnswerBecomesRows()
    {
        FiscalModule module;
        const QString payload = payloadOf(send(module, FiscalCode::CONSULTA_STATUS_OP_MFE, QStringLiteral("abc")));
        const QJsonArray rows = QJsonDocument::fromJson(payload.toUtf8()).array();
        QVERIFY(rows.size() > 30);
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("10000"));
        QCOMPARE(rows.at(29).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("UF"));
    }

    void logExtraction()
    {
        const QByteArray log = "20190102030405|SAT|INFO|inicio\n20190102030406|REDE|ERRO|falha";
        m_setNextAnswer("ExtrairLogs", ("000001|15000|Transferência completa|||" + log.toBase64()).constData());
        FiscalModule module;
        module.setSerialNumber(QStringLiteral("900004019"));
        Recorder recorder(&module);
        const QString payload = payloadOf(send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc")));
        QVERIFY(payload.endsWith(QString::fromLatin1(log.toBase64())));
        QCOMPARE(recorder.events, QStringList({"requestTx", "requestRx(true)", "appendTable", "progress", "appendTable",
                                               "progress", "received"}));
        QCOMPARE(recorder.records.at(0).value(QStringLiteral("datetime")).toString(),
                 QStringLiteral("02/01/2019 03:04:05"));
        QCOMPARE(recorder.records.at(1).value(QStringLiteral("datetime")).toString(),
                 QStringLiteral("02/01/2019 03:04:06"));
        QCOMPARE(recorder.records.at(1).value(QStringLiteral("details")).toString(), QStringLiteral("falha"));
        QCOMPARE(recorder.records.at(1).value(QStringLiteral("serialnumber")).toString(), QStringLiteral("900004019"));
        QCOMPARE(recorder.progress, QList<double>({0.5, 1.0}));
    }

    void logExtractionEdges_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("records");
        QTest::newRow("final line feed") << QByteArray("000001|15000|ok|||" +
                                                       QByteArray("20190102030405|SAT|INFO|a\n20190102030406|SAT|"
                                                                  "INFO|b\n")
                                                           .toBase64())
                                         << 3;
        QTest::newRow("five fields") << QByteArray("000001|15001|Código de ativação inválido||") << 0;
        QTest::newRow("cut at zero byte")
            << QByteArray("000001|15000|ok|||" + QByteArray("20190102030405|SAT|INFO|a\0lixo", 31).toBase64()) << 1;
        QTest::newRow("stray characters")
            << QByteArray("000001|15000|ok|||" + QByteArray("20190102030405|SAT|INFO|a").toBase64() + "*#") << 1;
    }

    void logExtractionEdges()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, records);
        m_setNextAnswer("ExtrairLogs", answer.constData());
        FiscalModule module;
        Recorder recorder(&module);
        send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"));
        QCOMPARE(recorder.records.size(), records);
        if (records > 0) {
            QCOMPARE(recorder.progress.last(), 1.0);
            QCOMPARE(recorder.records.first().value(QStringLiteral("details")).toString(), QStringLiteral("a"));
        }
        if (records == 3) {
            QCOMPARE(recorder.records.last().value(QStringLiteral("datetime")).toString(), QString());
            QCOMPARE(recorder.records.last().value(QStringLiteral("process")).toString(), QString());
        }
    }

    void hangingCallHoldsUpNothingElse()
    {
        m_setNextDelay("BloquearSAT", 3000);
        FiscalModule slow;
        Recorder slowRecorder(&slow);
        slow.sendMessage(FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        QTest::qWait(100);

        FiscalModule fast;
        QSignalSpy received(&fast, &FiscalModule::received);
        for (int i = 0; i < 4; ++i)
            fast.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 4, 2500);
        QVERIFY(!slowRecorder.events.contains(QStringLiteral("received")));
        QTRY_VERIFY_WITH_TIMEOUT(slowRecorder.events.contains(QStringLiteral("received")), 10000);
    }

    // Overlapping requests on one instance: each answer arrives with its own function name and
    // every request has its own session number.
    void overlappingRequestsKeepTheirOwnCode()
    {
        FiscalModule module;
        Recorder recorder(&module);
        const int count = 24;
        for (int i = 0; i < count; ++i)
            module.sendMessage(i % 2 ? FiscalCode::CONSULTAR_SAT : FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), count, 20000);
        QSet<QString> sessions;
        for (const QJsonObject& obj : qAsConst(recorder.results)) {
            const QString payload = payloadOf(obj);
            const QString code = obj.value(QStringLiteral("code")).toString();
            // Each answer is of its own function's family (the new module refuses the block).
            if (code == QLatin1String("ConsultarSAT"))
                QVERIFY2(payload.contains(QStringLiteral("|08000|")), qPrintable(payload));
            else
                QVERIFY2(payload.section(QLatin1Char('|'), 1, 1).startsWith(QStringLiteral("16")), qPrintable(payload));
            sessions.insert(payload.section(QLatin1Char('|'), 0, 0));
        }
        QCOMPARE(sessions.size(), count);
    }

    void closingThePageWhileACallRunsIsSafe()
    {
        m_setNextDelay("ConsultarSAT", 500);
        auto* module = new FiscalModule;
        module->sendMessage(FiscalCode::CONSULTAR_SAT, QString());
        QTest::qWait(50);
        delete module;
        QTest::qWait(800); // the worker finishes and emits into the void
    }

    void activationCodesNeverStoredInClear()
    {
        FiscalModule module;
        send(module, FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("segredoAtual|1|segredoNovo|segredoNovo"));
        send(module, FiscalCode::ATIVAR_SAT, QStringLiteral("1|segredoAtivacao|12345678000195|35"));
        Log::instance()->flush();
        const QJsonArray rows = Log::instance()->getResultTable(QStringLiteral("SELECT * FROM TransactionTable"));
        QVERIFY(!rows.isEmpty());
        bool sawChange = false;
        for (const QJsonValue& row : rows) {
            const QString msg = row.toObject().value(QStringLiteral("msg")).toString();
            QVERIFY2(!msg.contains(QStringLiteral("segredo")), qPrintable(msg));
            if (row.toObject().value(QStringLiteral("code")).toString() == QLatin1String("TrocarCodigoDeAtivacao")) {
                sawChange = true;
                QCOMPARE(row.toObject().value(QStringLiteral("function")).toString(),
                         QStringLiteral("QString FiscalModule::executeFunction"));
                QCOMPARE(msg.section(QLatin1Char('|'), 1, 1), QStringLiteral("********"));
                QCOMPARE(msg.section(QLatin1Char('|'), 3, 4), QStringLiteral("********|********"));
            }
        }
        QVERIFY(sawChange);
    }

    void endToEndTestSendsTheSampleSale()
    {
        Register::saveLinkedModule(false);
        FiscalModule module;
        send(module, FiscalCode::TESTE_FIM_A_FIM, QStringLiteral("abc"));
        const QString call = lastCall();
        QVERIFY(call.startsWith(QStringLiteral("TesteFimAFim|1|abc|<CFe>")));
        QVERIFY(
            call.contains(QStringLiteral("<signAC>") + QString(344, QLatin1Char('0')) + QStringLiteral("</signAC>")));
        QCOMPARE(call.count(QStringLiteral("<CNPJ>00000000000000</CNPJ>")), 2);
        QVERIFY(call.contains(QStringLiteral("<UF>CE</UF>")));
        QVERIFY(!call.contains(QLatin1Char('\t')));
    }

    void endToEndTestFillsLinkedIdentity()
    {
        Register::saveLinkedModule(true);
        Register::saveCnpjCompany(QStringLiteral("12.345.678/0001-95"));
        Register::saveCnpjSH(QStringLiteral("11.222.333/0001-81"));
        Register::saveCnpjSignature(QStringLiteral("ASSINATURA"));
        FiscalModule module;
        send(module, FiscalCode::TESTE_FIM_A_FIM, QStringLiteral("abc"));
        Register::saveLinkedModule(false);
        const QString call = lastCall();
        QVERIFY(call.contains(QStringLiteral("<ide>\n   <CNPJ>11222333000181</CNPJ>\n   <signAC>ASSINATURA</signAC>")));
        QVERIFY(call.contains(QStringLiteral("<emit>\n   <CNPJ>12345678000195</CNPJ>")));
    }

    void endToEndAnswerTimeStamp_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("delivered");
        QTest::newRow("nine fields") << "000001|09000|Emitido com sucesso|||QkFTRTY0|20190102030405|000001|CFe123"
                                     << "000001|09000|Emitido com sucesso|||QkFTRTY0|02/01/2019 03:04:05|000001|CFe123";
        QTest::newRow("error answer") << "000001|09001|Código de ativação inválido||"
                                      << "000001|09001|Código de ativação inválido||";
        QTest::newRow("six fields") << "000001|09000|a|b|c|d"
                                    << "000001|09000|a|b|c|d";
        QTest::newRow("bad time stamp") << "000001|09000|a|b|c|d|2019|x"
                                        << "000001|09000|a|b|c|d||x";
    }

    void endToEndAnswerTimeStamp()
    {
        QFETCH(QString, answer);
        QFETCH(QString, delivered);
        m_setNextAnswer("TesteFimAFim", answer.toUtf8().constData());
        FiscalModule module;
        QCOMPARE(payloadOf(send(module, FiscalCode::TESTE_FIM_A_FIM, QStringLiteral("abc"))), delivered);
    }
};

QTEST_MAIN(TestFiscalModule)
#include "tst_fiscalmodule.moc"
