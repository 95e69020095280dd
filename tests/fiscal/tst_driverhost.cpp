// The driver host through the module control, against the substitute driver: a driver that crashes,
// aborts or ends its process leaves the program running with a clear answer, and the host comes
// and goes with the program and the driver path.
#include "fiscal/driverhostclient.h"
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "fiscal/sessioncounter.h"
#include "logdb/log.h"
#include "process/identity.h"
#include "orvotest.h"
#include "profile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>

namespace {

// Alive and not merely waiting to be reaped.
bool alive(qint64 pid)
{
    // The process state follows the command name in parentheses. The last ')' is searched for
    // because the name itself may contain one, and the state letter sits two characters after it,
    // past the space. Example: "1234 (a)b) S 1 ..." gives close at the second ')' and reads "S".
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A pid of zero or below, or a process whose stat file is gone, counts as not alive.
    // onlyHost's -1 lands here.
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

using OrvoTest::Recorder;

// Start of every answer for a driver that ended mid-call. The parenthesis after it says how it
// ended, and driverEndsDuringACall checks that part against its how column.
const QString kEnded = QStringLiteral("O driver do módulo terminou inesperadamente (");

} // namespace

// Drives FiscalModule against the substitute driver, whose faults are scripted through a file in
// its state folder, and watches host processes by pid through DriverHostClient::hostProcessIds.
class TestDriverHost : public QObject
{
    Q_OBJECT

private:
    OrvoTest::Profile m_profile;
    OrvoTest::Simulator m_simulator;
    // A different path to the same library, so that setDll can switch hosts without switching
    // driver behaviour.
    QString m_copy; // the substitute driver under another path

    // Folder inside the isolated profile where the substitute driver keeps its state and reads its
    // fault script.
    QString stateFolder() const { return m_profile.filePath(QStringLiteral("simulator")); }

    // Writes the fault script the substitute driver follows. Entries seen here are "kind",
    // "kind@Function" or "kind=value@Function", several of them separated by spaces. The file is
    // removed in init, so a fault lasts one test.
    void setFault(const QString& fault)
    {
        QFile file(stateFolder() + QStringLiteral("/fault"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fault.toUtf8());
    }

    // Sends through OrvoTest::send and keeps only the payload, so tests compare answer text such
    // as "000001|08000|...".
    static QString send(FiscalModule& module, int code, const QString& data)
    {
        return OrvoTest::payloadOf(OrvoTest::send(module, code, data));
    }

    // Answers -1 unless exactly one host is listed, so an empty list or an old host still listed
    // beside a new one fails alive() and comparisons.
    static qint64 onlyHost()
    {
        const QList<qint64> hosts = DriverHostClient::hostProcessIds();
        return hosts.size() == 1 ? hosts.first() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        // Isolation comes before the module control starts, so its settings and log go to the test
        // profile.
        m_profile.isolate();
        QVERIFY(QDir().mkpath(stateFolder()));
        QVERIFY2(OrvoTest::startModuleControl(m_simulator), qPrintable(m_simulator.errorString()));
        // The suite needs host mode. inProcessWhenAskedFor turns it off and must restore it.
        QVERIFY(DriverHostClient::enabled());
        m_copy = m_profile.filePath(QStringLiteral("copia/libsatsim-copia.so"));
        QVERIFY(QDir().mkpath(m_profile.filePath(QStringLiteral("copia"))));
        // The copy lives under "copia", which is created first, because QFile::copy does not
        // create folders.
        QVERIFY(QFile::copy(QStringLiteral(ORVO_SIMULATOR_PATH), m_copy));
    }

    void cleanupTestCase() { QVERIFY(OrvoTest::stopLog()); }

    void init()
    {
        // Clears any fault and simulator state left by the previous test.
        QFile::remove(stateFolder() + QStringLiteral("/fault"));
        m_simulator.factoryReset();
        m_simulator.reset();
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                           Identity::application());
        // Removing this settings entry and reloading the counter makes session numbers start
        // again, which is why each test's first answer is 000001.
        settings.remove(QStringLiteral("SECTION/SECTION"));
        settings.sync();
        SessionCounter::instance()->reload();
    }

    void everyAnswerComesThroughTheHost()
    {
        FiscalModule module;
        QCOMPARE(send(module, FiscalCode::CONSULTAR_SAT, QString()), QStringLiteral("000001|08000|SAT em operação||"));
        QCOMPARE(m_simulator.lastCall(), QStringLiteral("ConsultarSAT|1"));
        const qint64 host = onlyHost();
        QVERIFY(alive(host));
        // A host pid different from this process shows the driver ran outside the program.
        QVERIFY(host != QCoreApplication::applicationPid());
        // Later calls keep the same host.
        QVERIFY(send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc")).startsWith(QStringLiteral("000002|16")));
        QCOMPARE(onlyHost(), host);
    }

    void driverEndsDuringACall_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("how");
#if defined(__SANITIZE_ADDRESS__)
        // contains() with an empty string is true, so under the sanitizer only the prefix and
        // closing parenthesis are checked.
        QTest::newRow("crash") << QStringLiteral("crash") << QString(); // the sanitizer reports and exits
#else
        QTest::newRow("crash") << QStringLiteral("crash") << QStringLiteral("sinal 11: SIGSEGV");
#endif
        QTest::newRow("abort") << QStringLiteral("abort") << QStringLiteral("sinal 6: SIGABRT");
        QTest::newRow("exit") << QStringLiteral("exit=3") << QStringLiteral("código de saída 3");
    }

    void driverEndsDuringACall()
    {
        QFETCH(QString, fault);
        QFETCH(QString, how);
        // Only BloquearSAT fails; other functions keep working, and the second call below relies
        // on that.
        setFault(fault + QStringLiteral("@BloquearSAT"));
        FiscalModule module;
        Recorder recorder(&module);
        const QString payload = send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        QVERIFY2(payload.startsWith(QStringLiteral("000001|EEEEE|") + kEnded) && payload.contains(how) &&
                     payload.endsWith(QLatin1Char(')')),
                 qPrintable(payload));
        // The ended driver still yields the same request, reply and received events as a normal
        // answer.
        QCOMPARE(recorder.events, QStringList({"requestTx", "requestRx(true)", "received"}));
        // The ended host is already dropped from the client's list by the time the answer arrives.
        QCOMPARE(DriverHostClient::hostProcessIds(), QList<qint64>());

        // The fault named BloquearSAT only: the next call of another function starts a new host.
        QCOMPARE(send(module, FiscalCode::CONSULTAR_SAT, QString()), QStringLiteral("000002|08000|SAT em operação||"));
        // The session goes on to 000002 although the host that answered 000001 died.
        QVERIFY(alive(onlyHost()));

        // The program's own log says what happened.
        Log::instance()->flush();
        // Flushing first puts buffered log entries in the table this query reads.
        const QJsonArray logged = Log::instance()->getResultTable(
            QStringLiteral("SELECT msg FROM MessageTable WHERE msg LIKE '%terminou inesperadamente%'"));
        QVERIFY(!logged.isEmpty());
    }

    void crashDuringLogExtraction()
    {
        setFault(QStringLiteral("crash@ExtrairLogs"));
        FiscalModule module;
        module.setSerialNumber(QStringLiteral("900004019"));
        Recorder recorder(&module);
        // A crash while extracting logs must deliver no partial records.
        QVERIFY(send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc"))
                    .startsWith(QStringLiteral("000001|EEEEE|") + kEnded));
        QCOMPARE(recorder.records.size(), 0);

        // The "log=300" script makes the extraction succeed with 300 records. The answer's 15
        // family and the record count both show the new host works.
        setFault(QStringLiteral("log=300"));
        QVERIFY(
            send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("abc")).startsWith(QStringLiteral("000002|15000|")));
        QCOMPARE(recorder.records.size(), 300);
    }

    // A call that hangs is in flight when another one crashes the host: both are answered.
    void everyRequestInFlightIsAnswered()
    {
        // BloquearSAT stalls for 10 s in the driver while ConsultarSAT crashes the same host.
        setFault(QStringLiteral("delay=10000@BloquearSAT crash@ConsultarSAT"));
        FiscalModule slow;
        FiscalModule crashing;
        Recorder slowRecorder(&slow);
        Recorder crashingRecorder(&crashing);
        slow.sendMessage(FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        // Waits until the slow call has reached the driver, so the crash happens while it is in
        // flight.
        QTRY_VERIFY_WITH_TIMEOUT(m_simulator.lastCall().startsWith(QStringLiteral("BloquearSAT|")), 5000);
        crashing.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
        // 8000 ms is under the 10 s delay, so the slow answer can only come from the host ending,
        // not from the delay running out. Both modules share one session counter, so slow gets
        // 000001 and crashing gets 000002.
        QTRY_COMPARE_WITH_TIMEOUT(slowRecorder.payloads.size() + crashingRecorder.payloads.size(), 2, 8000);
        QVERIFY2(slowRecorder.payloads.first().startsWith(QStringLiteral("000001|EEEEE|") + kEnded),
                 qPrintable(slowRecorder.payloads.first()));
        QVERIFY2(crashingRecorder.payloads.first().startsWith(QStringLiteral("000002|EEEEE|") + kEnded),
                 qPrintable(crashingRecorder.payloads.first()));
    }

    // A call past its function's limit answers the time-out, naming the limit; the host that
    // holds it gets no more calls and ends, and the next call is answered by a new one.
    void hungCallIsAnsweredAndItsHostReplaced_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("driver hangs") << QStringLiteral("hang");
        QTest::newRow("host stopped") << QStringLiteral("stop");
        QTest::newRow("status function") << QStringLiteral("status");
    }

    void hungCallIsAnsweredAndItsHostReplaced()
    {
        QFETCH(QString, how);
        FiscalModule module;
        QVERIFY(send(module, FiscalCode::CONSULTAR_SAT, QString()).startsWith(QStringLiteral("000001|08000|")));
        const qint64 first = onlyHost();
        QVERIFY(alive(first));
        // With a 1500 ms limit the answer's sentence names "2 s". The "stop" row freezes the host
        // with SIGSTOP. The other rows make the driver wait 600000 ms.
        DriverHostClient::setTimeLimitOverride(1500);
        if (how == QLatin1String("stop"))
            ::kill(pid_t(first), SIGSTOP);
        else
            setFault(QStringLiteral("delay=600000"));

        Recorder recorder(&module);
        const bool status = how == QLatin1String("status");
        // The status row uses ConsultarStatusOperacional, whose answer is a JSON array, not
        // pipe-separated text.
        module.sendMessage(status ? FiscalCode::CONSULTA_STATUS_OP : FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.payloads.size(), 1, 10000);
        // The limit and the fault are cleared before the next call, so the replacement host is
        // neither cut short nor delayed.
        DriverHostClient::setTimeLimitOverride(0);
        QFile::remove(stateFolder() + QStringLiteral("/fault"));
        QVERIFY(recorder.events.contains(QStringLiteral("timeout")));
        const QString sentence =
            QStringLiteral("O driver do módulo não respondeu a %1 em 2 s")
                .arg(status ? QStringLiteral("ConsultarStatusOperacional") : QStringLiteral("BloquearSAT"));
        if (status) {
            // Expects four rows: the second holds the error code, the third the TIMEOUT mark, the
            // fourth the reason under the name "Motivo".
            const QJsonArray rows = QJsonDocument::fromJson(recorder.payloads.first().toUtf8()).array();
            QCOMPARE(rows.size(), 4);
            QCOMPARE(rows.at(1).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("EEEEE"));
            QCOMPARE(rows.at(2).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("TIMEOUT"));
            QCOMPARE(rows.at(3).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Motivo"));
            QVERIFY(rows.at(3).toObject().value(QStringLiteral("value")).toString().startsWith(sentence));
        } else {
            QVERIFY2(recorder.payloads.first().startsWith(QStringLiteral("000002|EEEEE|TIMEOUT|") + sentence),
                     qPrintable(recorder.payloads.first()));
        }

        // A new host answers the next call; the one that hung ends.
        QVERIFY(send(module, FiscalCode::CONSULTAR_SAT, QString()).startsWith(QStringLiteral("000003|08000|")));
        // The hung host, frozen or waiting, must be gone within 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(first), 10000);
        // The client lets go of the ended host once it has seen it end.
        QTRY_VERIFY_WITH_TIMEOUT(alive(onlyHost()), 5000);
    }

    // Processes a driver starts end with its host, however the host ends.
    void processesOfTheDriverEndWithTheHost_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("host ends") << false;
        QTest::newRow("host killed") << true;
    }

    void processesOfTheDriverEndWithTheHost()
    {
        QFETCH(bool, killed);
        FiscalModule module;
        // The unruly driver starts a child process and reports its pid in its answer.
        module.setDll(QStringLiteral(ORVO_UNRULY_DRIVER_PATH));
        const QString payload = send(module, FiscalCode::CONSULTAR_SAT, QString());
        // Takes the part after the first space of the third '|' field. If that is not a number the
        // result is 0, which alive() rejects, so the payload is printed.
        const qint64 child = payload.section(QLatin1Char('|'), 2, 2).section(QLatin1Char(' '), 1).toLongLong();
        QVERIFY2(alive(child), qPrintable(payload));
        const qint64 host = onlyHost();
        // SIGKILL leaves the host no chance to clean up, yet the child must still end.
        if (killed)
            ::kill(pid_t(host), SIGKILL);
        // Switching the path makes an idle host end, as changingTheDriverSwitchesHosts shows. This
        // is how the unkilled row ends its host.
        module.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(host), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(child), 5000);
    }

    // A driver that prints without end leaves a few lines per call in the log, and their count.
    void driverPrintingIsBounded()
    {
        FiscalModule module;
        module.setDll(QStringLiteral(ORVO_UNRULY_DRIVER_PATH));
        // The unruly driver floods its output, and the call must still be answered normally.
        QVERIFY(send(module, FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc")).contains(QStringLiteral("|16000|")));
        module.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
        // An empty host list means the host is gone, so its output is all logged.
        QTRY_COMPARE_WITH_TIMEOUT(DriverHostClient::hostProcessIds(), QList<qint64>(), 10000);
        Log::instance()->flush();
        const QJsonArray printed = Log::instance()->getResultTable(QStringLiteral(
            "SELECT msg FROM MessageTable WHERE msg LIKE '%linha do driver%' OR msg LIKE '%aviso do driver%'"));
        // Between 1 and 40 printed lines pass into the log, however many the driver wrote.
        QVERIFY2(!printed.isEmpty() && printed.size() <= 40, qPrintable(QString::number(printed.size())));
        const QJsonArray counted = Log::instance()->getResultTable(
            QStringLiteral("SELECT msg FROM MessageTable WHERE msg LIKE '%O driver escreveu mais%'"));
        // Every line is printed or counted, the counts said as the lines come.
        QVERIFY(!counted.isEmpty());
        qint64 dropped = 0;
        // Takes the count N from each "mais N linha" message.
        static const QRegularExpression number(QStringLiteral("mais (\\d+) linha"));
        for (const QJsonValue& row : counted)
            dropped += number.match(row.toObject().value(QStringLiteral("msg")).toString()).captured(1).toLongLong();
        // (The driver's two streams share one pipe: a line of one may be cut by a line of the other.)
        QVERIFY2(dropped + printed.size() > 5900 && dropped + printed.size() <= 6000,
                 qPrintable(QString::number(dropped + printed.size())));
    }

    void changingTheDriverSwitchesHosts()
    {
        FiscalModule module;
        send(module, FiscalCode::CONSULTAR_SAT, QString());
        const qint64 first = onlyHost();
        QVERIFY(alive(first));

        module.setDll(m_copy);
        // With nothing in flight the old host ends as soon as the path changes.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(first), 5000); // nothing in flight: it ends at once
        QVERIFY(send(module, FiscalCode::CONSULTAR_SAT, QString()).startsWith(QStringLiteral("000002|08000|")));
        const qint64 second = onlyHost();
        QVERIFY(alive(second));
        QVERIFY(second != first);

        // With a call in flight the old host finishes it first.
        m_simulator.setNextDelay(QStringLiteral("BloquearSAT"), 1500);
        Recorder recorder(&module);
        module.sendMessage(FiscalCode::BLOQUEAR_SAT, QStringLiteral("abc"));
        QTRY_VERIFY_WITH_TIMEOUT(m_simulator.lastCall().startsWith(QStringLiteral("BloquearSAT|")), 5000);
        module.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
        // Right after the switch the old host is still alive because it holds the call.
        QVERIFY(alive(second));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.payloads.size(), 1, 5000);
        // Session 000003, answered by the old host with BloquearSAT's 16 family.
        QVERIFY2(recorder.payloads.first().startsWith(QStringLiteral("000003|16")),
                 qPrintable(recorder.payloads.first()));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(second), 5000);
    }

    void idleHostEnds()
    {
        // 300 ms idle lets the host end quickly. The limit is set back to 5 minutes afterwards so
        // later tests keep their hosts.
        DriverHostClient::setIdleTimeout(300);
        FiscalModule module;
        send(module, FiscalCode::CONSULTAR_SAT, QString());
        const qint64 host = onlyHost();
        QVERIFY(host > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(host), 5000);
        DriverHostClient::setIdleTimeout(5 * 60 * 1000);
        // After the idle host ends, the next call starts a new one and the session goes on to 2.
        QVERIFY(send(module, FiscalCode::CONSULTAR_SAT, QString()).startsWith(QStringLiteral("000002|08000|")));
    }

    // For diagnosis the library can still run inside the program.
    void inProcessWhenAskedFor_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::newRow("setting") << true;
        QTest::newRow("variable") << false;
    }

    void inProcessWhenAskedFor()
    {
        QFETCH(bool, setting);
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(),
                           Identity::application());
        // Both ways of asking for in-process mode are covered: the DRIVER/IN_PROCESS setting and
        // the environment variable.
        if (setting)
            settings.setValue(QStringLiteral("DRIVER/IN_PROCESS"), true);
        else
            qputenv("ORVO_DRIVER_IN_PROCESS", "1");
        settings.sync();
        QVERIFY(!DriverHostClient::enabled());

        const QList<qint64> before = DriverHostClient::hostProcessIds();
        FiscalModule module;
        // Any host process in "after" that is not in "before" could only have been started for
        // this call.
        module.setDll(m_copy); // a library no host has loaded yet
        const QString payload = send(module, FiscalCode::CONSULTAR_SAT, QString());
        const QList<qint64> after = DriverHostClient::hostProcessIds();
        // Everything is restored before the checks, because a failing QCOMPARE returns at once and
        // would leave in-process mode for later tests.
        module.setDll(QStringLiteral(ORVO_SIMULATOR_PATH));
        settings.remove(QStringLiteral("DRIVER"));
        settings.sync();
        qunsetenv("ORVO_DRIVER_IN_PROCESS");

        QCOMPARE(payload, QStringLiteral("000001|08000|SAT em operação||"));
        for (qint64 host : after)
            QVERIFY(before.contains(host)); // no host started; an earlier one may still be ending
        // A host from an earlier test may still be ending, so this waits for none to be left.
        QTRY_COMPARE_WITH_TIMEOUT(DriverHostClient::hostProcessIds(), QList<qint64>(), 5000);
        QVERIFY(DriverHostClient::enabled());
    }

    void hostNeverOutlivesTheProgram_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("program ends") << false;
        QTest::newRow("program killed") << true;
    }

    void hostNeverOutlivesTheProgram()
    {
        QFETCH(bool, killed);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The probe gets its own config folder, so its settings do not mix with this process's.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_profile.filePath(QStringLiteral("probe-config")));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(ORVO_DRIVER_HOST_PROBE_PATH),
                    {QStringLiteral(ORVO_SIMULATOR_PATH), killed ? QStringLiteral("stay") : QStringLiteral("end")});
        QVERIFY(probe.waitForStarted(10000));
        QByteArray output;
        // Reads until "HOST " has appeared and the output ends with a newline, so the pid line is
        // complete.
        while (!output.contains("HOST ") || !output.endsWith('\n')) {
            QVERIFY2(probe.waitForReadyRead(15000), output.constData());
            output += probe.readAllStandardOutput();
        }
        // Skips the six-digit session field and expects ConsultarSAT's success code next.
        QVERIFY2(output.mid(6).startsWith("|08000|"), output.constData());
        const qint64 host = output.mid(output.indexOf("HOST ") + 5).trimmed().toLongLong();
        QVERIFY(host > 0);
        if (killed) {
            // The program stays until killed: its host is there until then.
            QVERIFY(alive(host));
            ::kill(pid_t(probe.processId()), SIGKILL);
        }
        // In both rows the probe must finish: by itself or by SIGKILL.
        QVERIFY(probe.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(host), 5000);
    }
};

QTEST_MAIN(TestDriverHost)
#include "tst_driverhost.moc"
