/*
 * Drives FiscalModule against a simulated driver. Each test sends a request code with
 * pipe-separated data, then checks one or more of: the JSON answer the module delivers, the call
 * the simulator recorded, the signals a Recorder captured, or the rows written to the log
 * database. The next session number comes from one key in the user's native settings, and
 * setCounter plus a SessionCounter reload is how a test chooses it. init resets the simulator and
 * removes that key before every test, so a test that sets no counter sees session 000001 first.
 * Several tests run requests in parallel on FiscalModule's static pool and wait on signals,
 * timeouts or the pool rather than on send.
 */
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "fiscal/sessioncounter.h"
#include "logdb/log.h"
#include "process/identity.h"
#include "settings/register.h"
#include "orvotest.h"
#include "profile.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLibrary>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using OrvoTest::Recorder;

// Qt Test fixture: each private slot is one test, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestFiscalModule : public QObject
{
    Q_OBJECT

private:
    // Checked for validity and isolated once in initTestCase. Its paths hold the settings, the
    // simulator's fault file and scratch folders used by the tests.
    OrvoTest::Profile m_profile;
    // Receives every driver call the module makes. Tests queue its next answer, null result or
    // delay per driver function name, then read back the last call it saw.
    OrvoTest::Simulator m_simulator;

    // The simulator's record of the most recent call: the function name, the session and the
    // arguments joined by '|'. It is empty when no call has reached the driver since init, which
    // several tests use to prove that nothing was sent.
    QString lastCall() { return m_simulator.lastCall(); }

    // Stores the last used session number. A value of 0 removes the key, so the counter behaves as
    // on a first run. Example: setCounter(99) makes the next request use session 100, and
    // setCounter(41) leads to a payload starting with 000042.
    static void setCounter(uint value)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                           Identity::application());
        if (value == 0)
            settings.remove(QStringLiteral("SECTION/SECTION"));
        else
            settings.setValue(QStringLiteral("SECTION/SECTION"), value);
        // Writes the change out before reload, so the counter reads the value just stored.
        settings.sync();
        // As after a restart: the next number is read from the settings.
        SessionCounter::instance()->reload();
    }

    // Synchronous helper. The returned object carries the driver function name under "code", and
    // payloadOf extracts the delivered text from it.
    static QJsonObject send(FiscalModule& module, int code, const QString& data)
    {
        return OrvoTest::send(module, code, data);
    }

    static QString payloadOf(const QJsonObject& obj) { return OrvoTest::payloadOf(obj); }

private slots:
    // Runs once, before any test. If the module control fails to start, the failure message is the
    // simulator's own error text.
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        m_profile.isolate();
        QVERIFY2(OrvoTest::startModuleControl(m_simulator), qPrintable(m_simulator.errorString()));
    }

    void cleanupTestCase()
    {
        // Requests still on the pool write their records before the log closes.
        QVERIFY(OrvoTest::stopLog());
    }

    // Runs before every test, so answers, delays and call records queued by one test never leak
    // into the next.
    void init()
    {
        m_simulator.factoryReset(); // every test meets a new module
        m_simulator.reset();
        // With no stored value, the first request of a test is session 000001. Many of the payload
        // comparisons below depend on that.
        setCounter(0);
    }

    // On a first run the payload shows the session zero-padded to six digits (000001). The driver
    // call receives the plain number 1.
    void firstRunStartsAtOneWithoutSeparator()
    {
        FiscalModule module;
        const QJsonObject obj = send(module, FiscalCode::CONSULTAR_SAT, QString());
        QCOMPARE(obj.value(QStringLiteral("code")).toString(), QStringLiteral("ConsultarSAT"));
        QCOMPARE(payloadOf(obj), QStringLiteral("000001|08000|SAT em operação||"));
        QCOMPARE(lastCall(), QStringLiteral("ConsultarSAT|1"));
    }

    // After 999999 the next number would need seven digits. The counter wraps to 000001 and then
    // keeps counting normally, giving 000002.
    void counterWrapsAfter999999()
    {
        setCounter(999999);
        FiscalModule module;
        QVERIFY(payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString())).startsWith(QStringLiteral("000001|")));
        QVERIFY(payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString())).startsWith(QStringLiteral("000002|")));
    }

    // A stored value that does not parse as a number is treated like a missing key, so numbering
    // restarts at 000001.
    void damagedCounterStartsAgain()
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                           Identity::application());
        settings.setValue(QStringLiteral("SECTION/SECTION"), QStringLiteral("não é número"));
        settings.sync();
        SessionCounter::instance()->reload();
        FiscalModule module;
        QVERIFY(payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString())).startsWith(QStringLiteral("000001|")));
    }

    // A session number that could not be kept is not used: nothing reaches the driver, and the
    // answer says why.
    void unwritableCounterSendsNothing()
    {
        // A folder sits at the path where the settings file would be. Every write of the counter
        // therefore fails, whatever the process's permissions.
        const QString root = m_profile.path() + QStringLiteral("/unwritable");
        // The settings file is a folder: nothing can be written there, not even by the administrator.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/NB-ORBITAL/Ativador Orvo.conf")));
        // Redirects user-scope native settings to the scratch root, so the counter resolves its
        // file to the folder created above.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root);
        SessionCounter::instance()->reload();
        FiscalModule module;
        // Both requests are sent while the redirect is active. The status request shows that
        // structured answers report the same failure.
        const QString status = payloadOf(send(module, FiscalCode::CONSULTA_STATUS_OP, QStringLiteral("abc")));
        const QString answer = payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString()));
        // The real path is restored before any check. A failing QVERIFY returns early and would
        // otherwise leave later tests using the unwritable location.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_profile.configPath());
        SessionCounter::instance()->reload();
        // Session 000000 and return field EEEEE mark an answer the driver never produced. The text
        // also names the settings file that could not be written.
        QVERIFY2(answer.startsWith(QStringLiteral("000000|EEEEE|O número de sessão não pôde ser gravado")),
                 qPrintable(answer));
        QVERIFY2(answer.contains(QStringLiteral("Ativador Orvo.conf")), qPrintable(answer));
        QVERIFY2(status.contains(QStringLiteral("EEEEE")) && status.contains(QStringLiteral("não pôde ser gravado")),
                 qPrintable(status));
        // An empty last call proves that the unsaved session number never reached the driver.
        QCOMPARE(lastCall(), QString());
    }

    // Each row gives a request code, its pipe-separated data and the exact call the driver must
    // receive. All rows run with session 100, because the test calls setCounter(99). In
    // "activation, fields missing", the data "x" yields "0|||0": the absent fields are sent as 0
    // or as empty strings. In "session lookup", the data "abc" is followed by 99, which is the
    // value setCounter stored rather than a field of the data. The network MF-e rows show that the
    // call always has five arguments after the session, with missing parts sent empty.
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

    // Besides the exact driver call, the answer object must not be empty for any row.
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

    // A driver that returns empty text and one that returns a null pointer must be handled alike.
    void emptyAnswerIsATimeout_data()
    {
        QTest::addColumn<bool>("null");
        QTest::newRow("empty text") << false;
        QTest::newRow("null pointer") << true;
    }

    // Both cases are expected to produce the same payload, 000042|EEEEE|TIMEOUT. They must also
    // produce the same signal order, with timeout emitted after the request returns and before
    // received.
    void emptyAnswerIsATimeout()
    {
        QFETCH(bool, null);
        setCounter(41);
        if (null)
            m_simulator.setNextNull("ConsultarSAT");
        else
            m_simulator.setNextAnswer("ConsultarSAT", "");
        FiscalModule module;
        Recorder recorder(&module);
        const QJsonObject obj = send(module, FiscalCode::CONSULTAR_SAT, QString());
        QCOMPARE(obj.value(QStringLiteral("code")).toString(), QStringLiteral("ConsultarSAT"));
        QCOMPARE(payloadOf(obj), QStringLiteral("000042|EEEEE|TIMEOUT"));
        // requestRx(false) records that no usable answer came back. That is why timeout precedes
        // the final received signal.
        QCOMPARE(recorder.events, QStringList({"requestTx", "requestRx(false)", "timeout", "received"}));
    }

    void statusWithoutAnswerIsATimeout_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("null");
        QTest::newRow("SAT, empty text") << int(FiscalCode::CONSULTA_STATUS_OP) << false;
        QTest::newRow("MF-e, null pointer") << int(FiscalCode::CONSULTA_STATUS_OP_MFE) << true;
    }

    // Status requests deliver a JSON array of name/value rows rather than pipe text. An empty or
    // null answer must still yield exactly three rows: the session, the EEEEE code and TIMEOUT.
    void statusWithoutAnswerIsATimeout()
    {
        QFETCH(int, code);
        QFETCH(bool, null);
        setCounter(41);
        FiscalModule module;
        // functionCode maps a request code to the driver function name, which is the key the
        // simulator uses for queued answers.
        const QString function = module.functionCode(code);
        if (null)
            m_simulator.setNextNull(function);
        else
            m_simulator.setNextAnswer(function, "");
        Recorder recorder(&module);
        const QJsonArray rows =
            QJsonDocument::fromJson(payloadOf(send(module, code, QStringLiteral("abc"))).toUtf8()).array();
        QCOMPARE(recorder.events, QStringList({"requestTx", "requestRx(false)", "timeout", "received"}));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("000042"));
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Código EEEEE"));
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("EEEEE"));
        QCOMPARE(rows.at(2).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("TIMEOUT"));
    }

    // Four threads flood the program's log while requests run: every request keeps both its records.
    void floodKeepsEveryRequestRecord()
    {
        setCounter(0);
        Log::instance()->flush();
        // The largest id before the test. Only rows added after it are examined later. On an empty
        // table the null value converts to 0, so every new row counts.
        const int before = Log::instance()
                               ->getResultTable(QStringLiteral("SELECT max(id) AS last FROM TransactionTable"))
                               .at(0)
                               .toObject()
                               .value(QStringLiteral("last"))
                               .toInt();
        std::atomic<bool> flooding{true};
        std::vector<std::unique_ptr<QThread>> flood;
        for (int t = 0; t < 4; ++t) {
            // Each thread writes debug lines until flooding turns false. All four threads are
            // waited for below, before the vector that owns them is destroyed.
            flood.emplace_back(QThread::create([&flooding, t] {
                for (int i = 0; flooding; ++i)
                    qDebug() << "enxurrada" << t << i;
            }));
            flood.back()->start();
        }
        FiscalModule module;
        const int requests = 60;
        for (int i = 0; i < requests; ++i)
            QVERIFY(payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString())).contains(QStringLiteral("|08000|")));
        flooding = false;
        for (auto& thread : flood)
            QVERIFY(thread->wait(10000));
        // Flushing first ensures that rows still queued for the database are visible to the query.
        Log::instance()->flush();
        const QJsonArray rows = Log::instance()->getResultTable(
            QStringLiteral("SELECT session, msg FROM TransactionTable WHERE id > ? AND code = 'ConsultarSAT'"),
            {before});
        QSet<QString> sent;
        QSet<QString> answered;
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            const QString session = row.value(QStringLiteral("session")).toString();
            (row.value(QStringLiteral("msg")).toString() == session ? sent : answered).insert(session);
        }
        // Each of the 60 sessions must appear once as sent and once as answered, and the two sets
        // must be identical.
        QCOMPARE(sent.size(), requests);
        QCOMPARE(answered.size(), requests);
        QCOMPARE(sent, answered);
    }

    // Each ordinary request leaves two records: what was sent, before the driver runs, and what
    // came back.
    void transactionRecords_data()
    {
        // Each row gives the answer to queue, then the expected session and msg columns of the two
        // records, in id order.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("answer") << QByteArray("000007|16000|Equipamento SAT bloqueado com sucesso||")
                                << QStringList{"000007", "000007"}
                                << QStringList{"000007|********",
                                               "000007|16000|Equipamento SAT bloqueado com sucesso||"};
        // With an empty answer, the second record's session column holds TIMEOUT and its message
        // is empty.
        QTest::newRow("no answer") << QByteArray("") << QStringList{"000007", "TIMEOUT"}
                                   << QStringList{"000007|********", ""};
    }

    void transactionRecords()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, sessions);
        QFETCH(QStringList, messages);
        setCounter(6);
        Log::instance()->flush();
        const int before = Log::instance()
                               ->getResultTable(QStringLiteral("SELECT max(id) AS last FROM TransactionTable"))
                               .at(0)
                               .toObject()
                               .value(QStringLiteral("last"))
                               .toInt();
        m_simulator.setNextAnswer("BloquearSAT", answer);
        FiscalModule module;
        // The data "codigo123" must appear in the first record only as "********". Example:
        // 000007|********.
        send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("codigo123"));
        Log::instance()->flush();
        const QJsonArray rows = Log::instance()->getResultTable(
            QStringLiteral("SELECT * FROM TransactionTable WHERE id > ? ORDER BY id"), {before});
        QCOMPARE(rows.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject row = rows.at(i).toObject();
            QCOMPARE(row.value(QStringLiteral("lv_log")).toString(), QStringLiteral("INFO"));
            // The function column holds the text of the logging method's signature, the same for
            // both records.
            QCOMPARE(row.value(QStringLiteral("function")).toString(),
                     QStringLiteral("QString FiscalModule::executeFunction"));
            QCOMPARE(row.value(QStringLiteral("code")).toString(), QStringLiteral("BloquearSAT"));
            QCOMPARE(row.value(QStringLiteral("session")).toString(), sessions.at(i));
            QCOMPARE(row.value(QStringLiteral("msg")).toString(), messages.at(i));
            // msg_size counts characters. Example: "000007|********" gives 15.
            QCOMPARE(row.value(QStringLiteral("msg_size")).toInt(), messages.at(i).size());
            QVERIFY(!row.value(QStringLiteral("timestamp")).toString().isEmpty());
        }
    }

    // A million fields: the page gets a bounded list of rows, the database a bounded record.
    void hostileStatusAnswerStaysBounded()
    {
        // 999999 separators make 1,000,000 empty fields.
        m_simulator.setNextAnswer("ConsultarStatusOperacionalMFE", QByteArray(999999, '|'));
        FiscalModule module;
        const QString payload = payloadOf(send(module, FiscalCode::CONSULTA_STATUS_OP_MFE, QStringLiteral("abc")));
        const QJsonArray rows = QJsonDocument::fromJson(payload.toUtf8()).array();
        // The list stops at 101 rows. The last row's value, 999900, is 1,000,000 minus 100.
        QCOMPARE(rows.size(), 101);
        QCOMPARE(rows.last().toObject().value(QStringLiteral("value")).toString(), QStringLiteral("999900"));
        Log::instance()->flush();
        // CAST AS BLOB makes length() count bytes rather than characters. Each table's largest
        // stored message must stay below 1 MiB.
        for (const char* table : {"MessageTable", "TransactionTable"}) {
            const QJsonArray sizes = Log::instance()->getResultTable(
                QStringLiteral("SELECT max(length(CAST(msg AS BLOB))) AS biggest FROM %1").arg(QLatin1String(table)));
            QVERIFY(sizes.at(0).toObject().value(QStringLiteral("biggest")).toInt() < 1024 * 1024);
        }
    }

    // An answer no module gives, 6 MB long: the page gets its first 2.5 MB and the count of the rest.
    void enormousAnswerIsCut()
    {
        // The head is 13 characters long, so the full answer is 6,291,456 + 13 = 6,291,469
        // characters.
        const QByteArray head = "000001|16000|";
        m_simulator.setNextAnswer("BloquearSAT", head + QByteArray(6 * 1024 * 1024, 'x'));
        FiscalModule module;
        const QString payload = payloadOf(send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc")));
        // 2560 × 1024 = 2,621,440 characters are kept. The suffix reports 6,291,469 − 2,621,440 =
        // 3,670,029 characters not shown, and the payload length is the kept part plus that
        // suffix.
        const int kept = 2560 * 1024;
        QVERIFY(payload.startsWith(QString::fromLatin1(head)));
        QCOMPARE(
            payload.size(),
            kept + QStringLiteral(" … [%1 caracteres não exibidos]").arg(6 * 1024 * 1024 + head.size() - kept).size());
        QVERIFY(payload.endsWith(
            QStringLiteral(" … [%1 caracteres não exibidos]").arg(6 * 1024 * 1024 + head.size() - kept)));
    }

    // Every driver thread held by a call without an answer: the next request is answered at once
    // instead of waiting silently behind them.
    void saturatedDriverAnswersAtOnce()
    {
        // The fault file makes every BloquearSAT call take 4000 ms. One such request is started
        // per pool thread, so all of them are busy.
        QFile fault(m_profile.filePath(QStringLiteral("simulator/fault")));
        QVERIFY(fault.open(QIODevice::WriteOnly));
        fault.write("delay=4000@BloquearSAT\n");
        fault.close();
        // The pool is static and shared by every FiscalModule, so modules created later compete
        // for the same threads.
        const int threads = FiscalModule::pool()->maxThreadCount();
        std::vector<std::unique_ptr<FiscalModule>> held;
        for (int i = 0; i < threads; ++i) {
            held.push_back(std::make_unique<FiscalModule>());
            held.back()->sendMessage(FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        }
        // Gives the held requests time to reach the driver before the probe is sent.
        QTest::qWait(300);
        FiscalModule module;
        QElapsedTimer timer;
        timer.start();
        const QJsonObject obj = send(module, FiscalCode::CONSULTAR_SAT, QString());
        const qint64 elapsed = timer.elapsed();
        // The fault file is removed right after timing and before any check, so a failing
        // comparison cannot leave the delay active for later tests.
        QFile::remove(fault.fileName());
        const QStringList fields = payloadOf(obj).split(QLatin1Char('|'));
        QCOMPARE(obj.value(QStringLiteral("code")).toString(), QStringLiteral("ConsultarSAT"));
        QCOMPARE(fields.value(0).size(), 6);
        QCOMPARE(fields.value(1), QStringLiteral("EEEEE"));
        // The message includes the number of calls without an answer, which here equals the pool's
        // thread count.
        QCOMPARE(fields.value(2), QStringLiteral("O driver do módulo tem %1 chamadas sem resposta").arg(threads));
        // The busy answer must come back well within the 4000 ms delay, proving the probe did not
        // queue behind the held calls.
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
        // Waits for the delayed calls to finish, so the final request finds a free thread and a
        // normal driver answer.
        QVERIFY(FiscalModule::pool()->waitForDone(20000));
        // Once the calls are answered, requests reach the driver again.
        QCOMPARE(payloadOf(send(module, FiscalCode::CONSULTAR_SAT, QString())).section(QLatin1Char('|'), 1, 1),
                 QStringLiteral("08000"));
    }

    // A driver that takes the program down: the request's record is already in the file.
    void requestRecordSurvivesACrashingDriver()
    {
        // The call runs in a child process with a driver that brings that process down. The log
        // database is created under the temporary directory, which QTemporaryDir removes when it
        // goes out of scope.
        QTemporaryDir sandbox;
        QProcess call;
        call.start(QStringLiteral(ORVO_CRASHING_CALL_PATH), {sandbox.path(), QStringLiteral(ORVO_KILLER_DRIVER_PATH)});
        QVERIFY(call.waitForFinished(30000));
        // The child must crash rather than exit. Otherwise the record could have been written
        // during an orderly shutdown.
        QCOMPARE(call.exitStatus(), QProcess::CrashExit);
        const QString file = sandbox.filePath(QStringLiteral("data/Central Orvo/database/zev_db.db"));
        QVERIFY(QFile::exists(file));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crashed"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(
                query.exec(QStringLiteral("SELECT session, msg FROM TransactionTable WHERE code = 'ConsultarSAT'")));
            QVERIFY2(query.next(), "no record of the call");
            QCOMPARE(query.value(0).toString(), QStringLiteral("000001"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("crashed"));
    }

    void unloadableDriverSaysWhy()
    {
        FiscalModule module;
        Recorder recorder(&module);
        // With a path that does not exist, the driver cannot be loaded. The answer must explain
        // this, and the driver is restored right after the request, before any check.
        module.setDll(QStringLiteral("/nonexistent/driver.so"));
        const QString payload = payloadOf(send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc")));
        module.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
        QCOMPARE(payload, QStringLiteral("000001|EEEEE|O arquivo \"/nonexistent/driver.so\" não existe. Confira o "
                                         "caminho do driver."));
        // Loading failed but the request still returns a result. That is why requestRx(true) is
        // emitted and no timeout occurs.
        QCOMPARE(recorder.events, QStringList({"requestTx", "requestRx(true)", "received"}));
    }

    // The new code is taken from the request data ("novo123"). It changes only when the driver
    // answers with the accepted return code.
    void codeChangeSetsNewCodeOnce()
    {
        FiscalModule module;
        QSignalSpy changed(&module, &FiscalModule::newActivationCodeChanged);
        const char* accepted = "000001|18000|Código de ativação alterado com sucesso||";
        m_simulator.setNextAnswer("TrocarCodigoDeAtivacao", accepted);
        send(module, FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("velho|1|novo123|novo123"));
        QCOMPARE(module.newActivationCode(), QStringLiteral("novo123"));
        QCOMPARE(changed.count(), 1);
        m_simulator.setNextAnswer("TrocarCodigoDeAtivacao", accepted);
        // The same accepted change again leaves the value unchanged, so no second signal is
        // emitted.
        send(module, FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("velho|1|novo123|novo123"));
        QCOMPARE(changed.count(), 1);

        // An answer with a different return code leaves both the stored code and the signal count
        // untouched.
        m_simulator.setNextAnswer("TrocarCodigoDeAtivacao", "000003|18001|Código de ativação inválido||");
        send(module, FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("velho|1|outro|outro"));
        QCOMPARE(module.newActivationCode(), QStringLiteral("novo123"));
        QCOMPARE(changed.count(), 1);
    }

    // Codes with no driver function, plus an out-of-range value, make up the rows.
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
        // Each such code still consumes session 000001 and receives an EEEEE answer saying the
        // operation is not supported.
        const QString payload = payloadOf(send(module, code, QStringLiteral("abc")));
        const QStringList fields = payload.split(QLatin1Char('|'));
        QCOMPARE(fields.value(0), QStringLiteral("000001"));
        QCOMPARE(fields.value(1), QStringLiteral("EEEEE"));
        QVERIFY(fields.value(2).contains(QStringLiteral("não suportada")));
        QCOMPARE(lastCall(), QString()); // the driver was never called
    }

    void utf8BothWays()
    {
        // Non-ASCII text must pass unchanged in both directions: in the request argument and in
        // the driver's answer.
        m_simulator.setNextAnswer("BloquearSAT", "000001|16000|Equipamento SAT bloqueado — ação concluída||");
        FiscalModule module;
        const QString payload = payloadOf(send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("çãé")));
        QCOMPARE(payload, QStringLiteral("000001|16000|Equipamento SAT bloqueado — ação concluída||"));
        QCOMPARE(lastCall(), QStringLiteral("BloquearSAT|1|çãé"));
    }

    void statusAnswerBecomesRows()
    {
        FiscalModule module;
        // Without a queued answer, the simulator returns its default status answer, which unfolds
        // into more than 30 rows.
        const QString payload = payloadOf(send(module, FiscalCode::CONSULTA_STATUS_OP_MFE, QStringLiteral("abc")));
        const QJsonArray rows = QJsonDocument::fromJson(payload.toUtf8()).array();
        QVERIFY(rows.size() > 30);
        // Row 1 holds the answer's return code, and row 29 is named UF.
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("10000"));
        QCOMPARE(rows.at(29).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("UF"));
    }

    void logExtraction()
    {
        const QByteArray log = "20190102030405|SAT|INFO|inicio\n20190102030406|REDE|ERRO|falha";
        // The Base64 log follows three empty fields after the status message. The payload keeps it
        // unchanged at its end.
        m_simulator.setNextAnswer("ExtrairLogs",
                                  ("000001|15000|Transferência completa|||" + log.toBase64()).constData());
        FiscalModule module;
        module.setSerialNumber(QStringLiteral("900004019"));
        Recorder recorder(&module);
        const QString payload = payloadOf(send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc")));
        QVERIFY(payload.endsWith(QString::fromLatin1(log.toBase64())));
        // Each decoded log line emits appendTable and then progress. Two lines give progress
        // values of 1/2 and then 2/2.
        QCOMPARE(recorder.events, QStringList({"requestTx", "requestRx(true)", "appendTable", "progress", "appendTable",
                                               "progress", "received"}));
        // The 14-digit stamp is reformatted. Example: 20190102030405 becomes 02/01/2019 03:04:05.
        QCOMPARE(recorder.records.at(0).value(QStringLiteral("datetime")).toString(),
                 QStringLiteral("02/01/2019 03:04:05"));
        QCOMPARE(recorder.records.at(1).value(QStringLiteral("datetime")).toString(),
                 QStringLiteral("02/01/2019 03:04:06"));
        QCOMPARE(recorder.records.at(1).value(QStringLiteral("details")).toString(), QStringLiteral("falha"));
        // Each record is tagged with the serial number set before the request.
        QCOMPARE(recorder.records.at(1).value(QStringLiteral("serialnumber")).toString(), QStringLiteral("900004019"));
        QCOMPARE(recorder.progress, QList<double>({0.5, 1.0}));
    }

    void logExtractionEdges_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("records");
        // With a trailing line feed, there are still only two records: no empty third entry is
        // created.
        QTest::newRow("final line feed") << QByteArray("000001|15000|ok|||" +
                                                       QByteArray("20190102030405|SAT|INFO|a\n20190102030406|SAT|"
                                                                  "INFO|b\n")
                                                           .toBase64())
                                         << 2;
        // An answer with five fields has no log field at all, so no records are produced.
        QTest::newRow("five fields") << QByteArray("000001|15001|Código de ativação inválido||") << 0;
        // The explicit size of 29 keeps the zero byte and the "c" after it. The second line,
        // "b\0c", still counts as one record.
        QTest::newRow("zero byte inside")
            << QByteArray("000001|15000|ok|||" + QByteArray("20190102030405|SAT|INFO|a\nb\0c", 29).toBase64()) << 2;
        // Characters outside Base64 after the encoded text do not prevent decoding the one valid
        // line.
        QTest::newRow("stray characters")
            << QByteArray("000001|15000|ok|||" + QByteArray("20190102030405|SAT|INFO|a").toBase64() + "*#") << 1;
    }

    void logExtractionEdges()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, records);
        m_simulator.setNextAnswer("ExtrairLogs", answer.constData());
        FiscalModule module;
        Recorder recorder(&module);
        send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"));
        QCOMPARE(recorder.records.size(), records);
        if (records > 0) {
            // With any records present, the final progress value must be exactly 1.0.
            QCOMPARE(recorder.progress.last(), 1.0);
            QCOMPARE(recorder.records.first().value(QStringLiteral("details")).toString(), QStringLiteral("a"));
        }
        // Nothing after a log's last line break is an entry.
        if (QByteArray(QTest::currentDataTag()) == "final line feed")
            QCOMPARE(recorder.records.last().value(QStringLiteral("details")).toString(), QStringLiteral("b"));
    }

    // A line holding only a time stamp still becomes a record. Its process, type and details
    // fields are empty.
    void lineWithOnlyATimeStamp()
    {
        m_simulator.setNextAnswer("ExtrairLogs",
                                  ("000001|15000|ok|||" + QByteArray("20190102030405").toBase64()).constData());
        FiscalModule module;
        Recorder recorder(&module);
        send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"));
        QCOMPARE(recorder.records.size(), 1);
        const QJsonObject record = recorder.records.first();
        QCOMPARE(record.value(QStringLiteral("datetime")).toString(), QStringLiteral("02/01/2019 03:04:05"));
        QCOMPARE(record.value(QStringLiteral("process")).toString(), QString());
        QCOMPARE(record.value(QStringLiteral("type")).toString(), QString());
        QCOMPARE(record.value(QStringLiteral("details")).toString(), QString());
    }

    // The serial number is read at each extraction. Changing it between requests changes only the
    // later records.
    void serialNumberOfLaterExtractionsOnly()
    {
        const QByteArray answer = "000001|15000|ok|||" + QByteArray("20190102030405|SAT|INFO|a").toBase64();
        FiscalModule module;
        Recorder recorder(&module);
        module.setSerialNumber(QStringLiteral("111111111"));
        m_simulator.setNextAnswer("ExtrairLogs", answer.constData());
        send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"));
        module.setSerialNumber(QStringLiteral("222222222"));
        m_simulator.setNextAnswer("ExtrairLogs", answer.constData());
        send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"));
        QCOMPARE(recorder.records.size(), 2);
        QCOMPARE(recorder.records.at(0).value(QStringLiteral("serialnumber")).toString(), QStringLiteral("111111111"));
        QCOMPARE(recorder.records.at(1).value(QStringLiteral("serialnumber")).toString(), QStringLiteral("222222222"));
    }

    // For every row, whatever the driver returns, a non-empty payload must be delivered under the
    // matching function name.
    void badAnswersStillDeliver_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no separator") << int(FiscalCode::CONSULTAR_SAT) << QByteArray("lixo sem separador");
        QTest::newRow("invalid UTF-8") << int(FiscalCode::CONSULTAR_SAT) << QByteArray("000001|08000|\xff\xfe\xc3|");
        // 10 << 20 is 10,485,760 bytes of filler after the head.
        QTest::newRow("10 MB") << int(FiscalCode::BLOQUEAR_SAT)
                               << QByteArray("000001|16000|") + QByteArray(10 << 20, 'x');
        QTest::newRow("status, broken XML")
            << int(FiscalCode::CONSULTA_STATUS_OP_MFE)
            << QByteArray("000001|10000|ok|||900004019|" + QByteArray(27, '|') +
                          "<?xml version=\"1.0\"?><config><tipoInter>ETHE<lanIP></config>>><<");
        QTest::newRow("log, not Base64") << int(FiscalCode::EXTRAIR_LOG) << QByteArray("000001|15000|ok|||%%%%");
        QTest::newRow("end-to-end, no separator") << int(FiscalCode::TESTE_FIM_A_FIM) << QByteArray("???");
        QTest::newRow("code change, short") << int(FiscalCode::TROCA_COD_ATIVACAO) << QByteArray("18000");
    }

    void badAnswersStillDeliver()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, answer);
        FiscalModule module;
        m_simulator.setNextAnswer(qPrintable(module.functionCode(code)), answer.constData());
        // One data string is used for every row. It is shaped for the code-change request's four
        // fields.
        const QJsonObject obj = send(module, code, QStringLiteral("abc|1|n|n"));
        QCOMPARE(obj.value(QStringLiteral("code")).toString(), module.functionCode(code));
        QVERIFY(!payloadOf(obj).isEmpty());
    }

    // Both rows share the first 28 fields.
    void realShapedStatusAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("rows");
        const QString sat = QStringLiteral(
            "000001|10000|Resposta com Sucesso|||900004019|DHCP|192.168.0.120|00:1A:2B:3C:4D:5E|255.255.255.0|"
            "192.168.0.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO|2 GB|120 MB|20190315143000|01.00.00|00.07|"
            "CFe35190961099008000141599000040190000011234567|CFe35190961099008000141599000040190000011234567|"
            "CFe35190961099008000141599000040190000051234561|20190315143000|20190315143000|20190101|20231231|1");
        // Field 17, 20190315143000, must appear as 15/03/2019 14:30:00. Field 27, value 1, must
        // appear as a label followed by the raw value in parentheses.
        QTest::newRow("SAT, 28 fields") << int(FiscalCode::CONSULTA_STATUS_OP) << sat << 28;
        const QString config = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan>"
            "<proxy>0</proxy></config>");
        const QString wifi = QStringLiteral("<?xml version=\"1.0\"?><redes><rede><ssid>Loja</ssid><sinal>80</sinal>"
                                            "<seg>WPA2</seg></rede></redes>");
        // The 30 appended fields hold 28 plain values, the configuration XML at index 33 and the
        // Wi-Fi list at index 56, for 58 fields in all.
        QStringList mfe = sat.split(QLatin1Char('|'));
        mfe << "1"
            << "35"
            << "3"
            << "1"
            << "ETHERNET" << config << ""
            << ""
            << ""
            << "VIVO"
            << "4G"
            << "8955"
            << "7240"
            << ""
            << ""
            << "00000000000000"
            << "20190315143000"
            << "00:1A:2B:3C:4D:5E"
            << "00:1A:2B:3C:4D:5F"
            << "356938035643809"
            << "-3.73,-38.52"
            << "20190315143000"
            << "5"
            << "-3.73,-38.52"
            << "00000000000000"
            << "50"
            << "8"
            << "-70" << wifi << "0";
        // 28 plain rows, 30 further fields: 26 plain, the configuration unfolds into 3 rows and
        // the Wi-Fi list into a header and 3 rows.
        QTest::newRow("MF-e, 58 fields") << int(FiscalCode::CONSULTA_STATUS_OP_MFE) << mfe.join(QLatin1Char('|'))
                                         << 28 + 28 + 3 + 4;
    }

    // Each row's answer is queued under the function name for its code. The delivered array must
    // have the expected length and formatted values.
    void realShapedStatusAnswers()
    {
        QFETCH(int, code);
        QFETCH(QString, answer);
        QFETCH(int, rows);
        FiscalModule module;
        m_simulator.setNextAnswer(qPrintable(module.functionCode(code)), answer.toUtf8().constData());
        const QJsonArray display =
            QJsonDocument::fromJson(payloadOf(send(module, code, QStringLiteral("abc"))).toUtf8()).array();
        QCOMPARE(display.size(), rows);
        QCOMPARE(display.at(17).toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("15/03/2019 14:30:00"));
        QCOMPARE(display.at(27).toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("BLOQUEIO SEFAZ (1)"));
        // Only the longer answer has rows 29 and 33. Row 33 is the first unfolded configuration
        // row, and its name is indented by two spaces.
        if (rows > 28) {
            QCOMPARE(display.at(29).toObject().value(QStringLiteral("value")).toString(),
                     QStringLiteral("SÃO PAULO (35)"));
            QCOMPARE(display.at(33).toObject().value(QStringLiteral("name")).toString(),
                     QStringLiteral("  Tipo da interface da Rede 1"));
        }
    }

    void hangingCallHoldsUpNothingElse()
    {
        // Only the slow module's call is delayed, by 3000 ms.
        m_simulator.setNextDelay("BloquearSAT", 3000);
        FiscalModule slow;
        Recorder slowRecorder(&slow);
        slow.sendMessage(FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        // Lets the slow call occupy a pool thread before the four fast requests start.
        QTest::qWait(100);

        FiscalModule fast[4];
        int received = 0;
        for (FiscalModule& module : fast) {
            // received is captured by reference. It is read only while the four modules on the
            // stack are alive.
            connect(&module, &FiscalModule::received, this, [&received] { ++received; });
            module.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
        }
        // All four fast answers must arrive within 2500 ms, while the slow one still has not
        // delivered.
        QTRY_COMPARE_WITH_TIMEOUT(received, 4, 2500);
        QVERIFY(!slowRecorder.events.contains(QStringLiteral("received")));
        // The slow call is still delivered later, within 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(slowRecorder.events.contains(QStringLiteral("received")), 10000);
    }

    // Many requests at once from many pages: every answer arrives with its own function name and
    // every request has its own session number.
    void concurrentRequestsKeepTheirOwnCode()
    {
        // 200 modules, each with its own Recorder, send requests at the same time. Odd indexes
        // send ConsultarSAT and even ones send BloquearSAT.
        const int count = 200;
        std::vector<std::unique_ptr<FiscalModule>> modules;
        std::vector<std::unique_ptr<Recorder>> recorders;
        for (int i = 0; i < count; ++i) {
            modules.push_back(std::make_unique<FiscalModule>());
            recorders.push_back(std::make_unique<Recorder>(modules.back().get()));
        }
        for (int i = 0; i < count; ++i)
            modules[i]->sendMessage(i % 2 ? FiscalCode::CONSULTAR_SAT : FiscalCode::BLOQUEAR_SAT,
                                    QStringLiteral("abc"));
        QSet<QString> sessions;
        for (int i = 0; i < count; ++i) {
            // Each module must deliver exactly one result, within 30 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(recorders[i]->results.size(), 1, 30000);
            const QJsonObject obj = recorders[i]->results.first();
            const QString payload = payloadOf(obj);
            const QString code = obj.value(QStringLiteral("code")).toString();
            QCOMPARE(code, i % 2 ? QStringLiteral("ConsultarSAT") : QStringLiteral("BloquearSAT"));
            // A new module refuses the block (16xxx) but always answers in its own family; a request
            // that finds every driver thread busy is answered at once with EEEEE.
            const QString returned = payload.section(QLatin1Char('|'), 1, 1);
            QVERIFY2(returned.startsWith(i % 2 ? QStringLiteral("08") : QStringLiteral("16")) ||
                         (returned == QLatin1String("EEEEE") && payload.contains(QStringLiteral("sem resposta"))),
                     qPrintable(payload));
            sessions.insert(payload.section(QLatin1Char('|'), 0, 0));
        }
        // 200 distinct session numbers mean no two concurrent requests shared one.
        QCOMPARE(sessions.size(), count);
    }

    // A second request on the same page supersedes the first: the first still runs to its end
    // (its progress signals arrive), but only the second answer is delivered.
    void supersededAnswerIsNotDelivered()
    {
        // The first call is delayed by 400 ms. The second request is sent 50 ms later, while the
        // first is still running.
        m_simulator.setNextDelay("BloquearSAT", 400);
        FiscalModule module;
        Recorder recorder(&module);
        module.sendMessage(FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        QTest::qWait(50);
        module.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
        // Both requests reach requestRx(true). The extra 100 ms wait lets a late delivery of the
        // first answer show up before the result count is checked.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events.count(QStringLiteral("requestRx(true)")), 2, 10000);
        QTest::qWait(100);
        QCOMPARE(recorder.results.size(), 1);
        QCOMPARE(recorder.results.first().value(QStringLiteral("code")).toString(), QStringLiteral("ConsultarSAT"));
    }

    // The module is deleted 50 ms into a 500 ms call. Waiting 800 ms lets the worker finish while
    // the test process is still running, and passing means nothing failed when it did.
    void closingThePageWhileACallRunsIsSafe()
    {
        m_simulator.setNextDelay("ConsultarSAT", 500);
        auto* module = new FiscalModule;
        module->sendMessage(FiscalCode::CONSULTAR_SAT, QString());
        QTest::qWait(50);
        delete module;
        QTest::qWait(800); // the worker finishes and emits into the void
    }

    void secretsNeverStoredInClear()
    {
        FiscalModule module;
        // Secrets are sent in every request that carries them: current and new activation codes,
        // the activation code, a proxy password, and the cellular and Wi-Fi passwords.
        send(module, FiscalCode::TROCA_COD_ATIVACAO, QStringLiteral("segredoAtual|1|segredoNovo|segredoNovo"));
        send(module, FiscalCode::ATIVAR_SAT, QStringLiteral("1|segredoAtivacao|12345678000195|35"));
        send(module, FiscalCode::CONFIG_REDE,
             QStringLiteral("segredoCodigo|<?xml version=\"1.0\"?><config><tipoInter>ETHE</tipoInter>"
                            "<proxy_user>u</proxy_user><proxy_senha>segredoProxy</proxy_senha></config>"));
        send(module, FiscalCode::CONFIG_REDE_MFE,
             QStringLiteral("segredoCodigo|<config><senha>segredoCelular</senha></config>|"
                            "<config><codigo>segredoWifi</codigo></config>|"));
        QStringList status;
        // 33 filler fields place the configuration XML at index 33, the same position as in the
        // status rows unfolded above.
        for (int i = 0; i < 33; ++i)
            status << QStringLiteral("0");
        status << QStringLiteral("<?xml version=\"1.0\"?><config><tipoInter>WLAN</tipoInter>"
                                 "<codigo>segredoRede</codigo><senha>segredoSenha</senha></config>");
        m_simulator.setNextAnswer("ConsultarStatusOperacionalMFE", status.join(QLatin1Char('|')).toUtf8());
        const QString shown = payloadOf(send(module, FiscalCode::CONSULTA_STATUS_OP_MFE, QStringLiteral("segredo")));
        // The technician still sees the module's own answer.
        QVERIFY(shown.contains(QStringLiteral("segredoRede")));

        Log::instance()->flush();
        // The pattern is bound, not written into the statement: the query's own debug line must not
        // hold the word it looks for.
        const QJsonArray messages = Log::instance()->getResultTable(
            QStringLiteral("SELECT msg FROM MessageTable WHERE msg LIKE ?"), {QStringLiteral("%segredo%")});
        // No debug message in MessageTable may contain any of the secret words.
        QVERIFY2(messages.isEmpty(), QJsonDocument(messages).toJson().constData());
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
                // In the code-change record, field 1 (current code) and fields 3 and 4 (new code
                // twice) are masked. Field 2, the "1", is left visible.
                QCOMPARE(msg.section(QLatin1Char('|'), 1, 1), QStringLiteral("********"));
                QCOMPARE(msg.section(QLatin1Char('|'), 3, 4), QStringLiteral("********|********"));
            }
        }
        QVERIFY(sawChange);
    }

    void endToEndTestSendsTheSampleSale()
    {
        // With no linked module, the sample sale uses placeholder identity fields.
        Register::saveLinkedModule(false);
        FiscalModule module;
        send(module, FiscalCode::TESTE_FIM_A_FIM, QStringLiteral("abc"));
        const QString call = lastCall();
        QVERIFY(call.startsWith(QStringLiteral("TesteFimAFim|1|abc|<CFe>")));
        // The placeholder signature is 344 zeros, and both CNPJ tags hold 14 zeros.
        QVERIFY(
            call.contains(QStringLiteral("<signAC>") + QString(344, QLatin1Char('0')) + QStringLiteral("</signAC>")));
        QCOMPARE(call.count(QStringLiteral("<CNPJ>00000000000000</CNPJ>")), 2);
        QVERIFY(call.contains(QStringLiteral("<UF>CE</UF>")));
        // The XML is sent without tab characters.
        QVERIFY(!call.contains(QLatin1Char('\t')));
    }

    void endToEndTestFillsLinkedIdentity()
    {
        // With a linked module, the stored identity values replace the placeholders.
        Register::saveLinkedModule(true);
        Register::saveCnpjCompany(QStringLiteral("12.345.678/0001-95"));
        Register::saveCnpjSH(QStringLiteral("11.222.333/0001-81"));
        Register::saveCnpjSignature(QStringLiteral("ASSINATURA"));
        FiscalModule module;
        send(module, FiscalCode::TESTE_FIM_A_FIM, QStringLiteral("abc"));
        // Reset before the checks, so a failing comparison does not leave a linked module for
        // later tests.
        Register::saveLinkedModule(false);
        const QString call = lastCall();
        // Punctuation is stripped from the stored values. Example: 11.222.333/0001-81 is sent as
        // 11222333000181.
        QVERIFY(call.contains(QStringLiteral("<ide>\n   <CNPJ>11222333000181</CNPJ>\n   <signAC>ASSINATURA</signAC>")));
        QVERIFY(call.contains(QStringLiteral("<emit>\n   <CNPJ>12345678000195</CNPJ>")));
    }

    // Only the seventh field of the end-to-end answer is reformatted.
    void endToEndAnswerTimeStamp_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("delivered");
        // Example: 20190102030405 in field 6 becomes 02/01/2019 03:04:05, while the other eight
        // fields are delivered unchanged.
        QTest::newRow("nine fields") << "000001|09000|Emitido com sucesso|||QkFTRTY0|20190102030405|000001|CFe123"
                                     << "000001|09000|Emitido com sucesso|||QkFTRTY0|02/01/2019 03:04:05|000001|CFe123";
        // Answers with too few fields, or with an error return code, are delivered exactly as
        // received.
        QTest::newRow("error answer") << "000001|09001|Código de ativação inválido||"
                                      << "000001|09001|Código de ativação inválido||";
        QTest::newRow("six fields") << "000001|09000|a|b|c|d"
                                    << "000001|09000|a|b|c|d";
        // A stamp that cannot be parsed, such as 2019, is replaced by an empty field. The fields
        // after it are kept.
        QTest::newRow("bad time stamp") << "000001|09000|a|b|c|d|2019|x"
                                        << "000001|09000|a|b|c|d||x";
    }

    void endToEndAnswerTimeStamp()
    {
        QFETCH(QString, answer);
        QFETCH(QString, delivered);
        m_simulator.setNextAnswer("TesteFimAFim", answer.toUtf8().constData());
        FiscalModule module;
        QCOMPARE(payloadOf(send(module, FiscalCode::TESTE_FIM_A_FIM, QStringLiteral("abc"))), delivered);
    }
};

QTEST_MAIN(TestFiscalModule)
#include "tst_fiscalmodule.moc"
