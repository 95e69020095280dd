/*
 * Runs the command-line program as a child process against the simulator driver. It checks the
 * output, the exit code, the call the simulator received and what was stored. init gives every
 * case fresh config, data, lock and simulator folders, a factory-reset simulator and the settings
 * configure saves; environment points the child at these folders. cli feeds the child optional
 * standard input under a time limit. Helpers read back stored bytes, JSON output and metrics
 * files. Faults are injected by writing text into the simulator's fault file before a run.
 */
#include "process/instanceguard.h"
#include "settings/register.h"
#include "orvotest.h"
#include "profile.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {
// Digits-only forms of the two CNPJs: configure saves the shop's with punctuation and the house's
// bare, and the expected calls carry both bare.
const QString kShopCnpj = QStringLiteral("11222333000181");
const QString kHouseCnpj = QStringLiteral("12345678000195");
// The activation code configure saves; the secret checks search output and stored bytes for its
// SEGREDO prefix.
const QString kCode = QStringLiteral("SEGREDO-123");

// What one child run left behind: exitCode stays -1 when the program did not start or outran the
// limit, and becomes -2 when it crashed.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

// The command line run as the technician runs it: a child process on a profile of its own (settings,
// database, single-instance lock, the substitute module's state), with the substitute driver.
class TestCliProgram : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OrvoTest::Profile> m_root;
    // Loaded once in initTestCase and reset in init; setNextAnswer and lastCall are used around
    // child runs to choose what the module answers and see what it was sent.
    OrvoTest::Simulator m_sim;

    QString root() const { return m_root->path(); }

    QProcessEnvironment environment() const
    {
        // Starts from the test's own environment and moves every folder the program reads or
        // writes into the profile, so a run cannot touch the user's real files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root() + QStringLiteral("/xdg"));
        env.insert(QStringLiteral("TMPDIR"), root() + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("ORVO_INSTANCE_LOCK_DIR"), root() + QStringLiteral("/lock"));
        env.insert(QStringLiteral("ORVO_SIM_STATE_DIR"), root() + QStringLiteral("/simulator"));
        env.insert(QStringLiteral("ORVO_DRIVER_HOST"), QStringLiteral(ORVO_DRIVER_HOST_PATH));
        // Removed so that a value left in the runner's environment cannot change a case.
        env.remove(QStringLiteral("ORVO_SIM_FAULT"));
        env.remove(QStringLiteral("ORVO_SIM_PROFILE"));
        return env;
    }

    // Input is written and stdin closed at once, so a command reading codes from '-' gets them and
    // then sees end of file instead of waiting.
    Run cli(const QStringList& arguments, const QByteArray& input = QByteArray(), int waitMs = 60000)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(ORVO_CLI_PATH), arguments);
        Run run;
        if (!process.waitForStarted())
            return run;
        process.write(input);
        process.closeWriteChannel();
        // A child still running after waitMs is killed, and the run is returned with exitCode -1
        // and empty output.
        if (!process.waitForFinished(waitMs)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // A crash becomes -2, which none of the expected exit codes in these cases equals.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // The settings the window would have saved for a module of São Paulo.
    static void configure(const QString& uf = QStringLiteral("35 - SP - SÃO PAULO"), bool active = false)
    {
        // The serial number saved here is the one the log lines and the metrics' serial label are
        // checked against.
        Register::saveSerialNumber(QStringLiteral("900004019"));
        Register::saveActivationCode(kCode);
        Register::saveCnpjCompany(QStringLiteral("11.222.333/0001-81"));
        Register::saveCnpjSH(kHouseCnpj);
        // A 344-character filler for the signature.
        Register::saveCnpjSignature(QString(344, QLatin1Char('A')));
        Register::saveCertType(QStringLiteral("1 - AC-SAT"));
        Register::saveUfFed(uf);
        // The driver path points at the simulator library, so every command reaches it unless a
        // case clears the path or overrides it.
        Register::saveDllPath(QStringLiteral(ORVO_SIMULATOR_PATH));
        Register::saveActiveModule(active);
    }

    // Every byte the program stored: its settings, its database with its journal.
    QByteArray storedBytes() const
    {
        QByteArray all;
        // The raw bytes of every file under both folders are joined, so one search finds a secret
        // in any settings, database or journal file whatever its format; files that fail to open
        // are skipped.
        for (const QString& folder : {QStringLiteral("/config"), QStringLiteral("/data")}) {
            QDirIterator it(root() + folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly))
                    all += file.readAll();
            }
        }
        return all;
    }

    static QJsonObject jsonOf(const Run& run) { return QJsonDocument::fromJson(run.out.toUtf8()).object(); }

    void setFault(const QByteArray& fault)
    {
        QFile file(root() + QStringLiteral("/simulator/fault"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fault);
    }

    // A metrics file read back as node_exporter reads it: every sample's name, label and value,
    // and each name declared a gauge with its help, before its sample.
    static QHash<QString, double> samples(const QString& text, QString* serial = nullptr)
    {
        QHash<QString, double> values;
        QSet<QString> gauges;
        QSet<QString> helped;
        // Only name{serial="..."} value lines are accepted, so a sample with any other label set
        // is refused.
        static const QRegularExpression sample(QStringLiteral("^([a-z_]+)\\{serial=\"([^\"]*)\"\\} (\\S+)$"));
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("# TYPE "))) {
                const QStringList parts = line.split(QLatin1Char(' '));
                // A TYPE line must have four words ending in gauge; a line declaring any other
                // kind does not register the name.
                if (parts.size() == 4 && parts.at(3) == QStringLiteral("gauge"))
                    gauges.insert(parts.at(2));
                continue;
            }
            if (line.startsWith(QStringLiteral("# HELP "))) {
                helped.insert(line.section(QLatin1Char(' '), 2, 2));
                continue;
            }
            const QRegularExpressionMatch m = sample.match(line);
            // A line that does not match, or whose name had no earlier gauge TYPE and HELP line,
            // turns the whole result into one error key, so the caller's contains check fails and
            // prints that key.
            if (!m.hasMatch() || !gauges.contains(m.captured(1)) || !helped.contains(m.captured(1)))
                return {{QStringLiteral("unreadable line: ") + line, 0}};
            bool ok = false;
            // A later sample of the same name overwrites the earlier one, and serial keeps the
            // label of the last sample read.
            values.insert(m.captured(1), m.captured(3).toDouble(&ok));
            if (!ok)
                return {{QStringLiteral("not a number: ") + line, 0}};
            if (serial)
                *serial = m.captured(2);
        }
        return values;
    }

private slots:
    void initTestCase()
    {
        // A profile is made here only so the simulator loads inside an isolated one; init replaces
        // it for every case.
        m_root = std::make_unique<OrvoTest::Profile>();
        m_root->isolate();
        QVERIFY2(m_sim.load(), qPrintable(m_sim.errorString()));
    }

    // A new module and an empty profile for every case.
    void init()
    {
        m_root = std::make_unique<OrvoTest::Profile>();
        QVERIFY(m_root->isValid());
        m_root->isolate();
        // Set in the test's own environment as well, so an InstanceGuard made in this process and
        // the child's guard use one lock folder.
        qputenv("ORVO_INSTANCE_LOCK_DIR", QString(root() + QStringLiteral("/lock")).toLocal8Bit());
        for (const char* sub : {"config", "data", "xdg", "tmp", "lock", "simulator"})
            QDir(root()).mkpath(QString::fromLatin1(sub));
        // Both resets run before configure, so no earlier case's activation, queued answers or
        // last call carries over.
        m_sim.factoryReset();
        m_sim.reset();
        configure();
    }

    void helpAndVersion()
    {
        const Run help = cli({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith(QStringLiteral("Uso: ativador-orvo-cli COMANDO")));
        // Each command must start its own indented line and be followed by a space, so a name only
        // mentioned in prose does not count.
        for (const char* command : {"consultar", "status", "ativar", "vincular", "fim-a-fim", "bloquear", "desbloquear",
                                    "rede", "atualizar", "sessao [N]", "ultima-sessao", "trocar-codigo", "log"})
            QVERIFY2(help.out.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(command))), command);

        const Run version = cli({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // Exact match, newline included, with the version taken from the ORVO_APP_VERSION macro.
        QCOMPARE(version.out, QStringLiteral("Ativador Orvo %1 (linha de comando)\n").arg(ORVO_APP_VERSION));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");

        QTest::newRow("no command") << QStringList() << "falta o comando";
        QTest::newRow("unknown command") << QStringList{"consulta"}
                                         << "comando desconhecido. Os comandos são: consultar";
        QTest::newRow("code where the command goes") << QStringList{"SEGREDO-9"} << "comando desconhecido";
        QTest::newRow("code without its option") << QStringList{"bloquear", "SEGREDO-9"} << "argumento a mais";
        QTest::newRow("value given to a flag")
            << QStringList{"bloquear", "--json=SEGREDO-9", "--codigo", "SEGREDO-8"} << "a opção --json não leva valor";
        QTest::newRow("misspelt option with a code")
            << QStringList{"ativar", "--codgo=SEGREDO-9"} << "opção desconhecida: --codgo";
        QTest::newRow("option without its value")
            << QStringList{"consultar", "--driver"} << "falta o valor da opção --driver";
        // Both a non-number and zero are refused with the same message naming the accepted range.
        QTest::newRow("session not a number") << QStringList{"sessao", "12a"} << "de 1 a 999999";
        QTest::newRow("session zero") << QStringList{"sessao", "0"} << "de 1 a 999999";
        QTest::newRow("extra argument") << QStringList{"consultar", "agora"} << "argumento a mais";
        QTest::newRow("option of another command")
            << QStringList{"consultar", "--saida", "x.txt"} << "só vale para o comando log";
        QTest::newRow("code change without the new code") << QStringList{"trocar-codigo"} << "--novo-codigo";
        // The pipe is refused in a code; the expected calls in functions show the pipe separating
        // the fields sent to the module.
        QTest::newRow("code with a separator") << QStringList{"bloquear", "--codigo", "SEGREDO|9"} << "\"|\"";
        QTest::newRow("new code with a control character")
            << QStringList{"trocar-codigo", "--novo-codigo", "SEGREDO\t9", "--confirmacao", "SEGREDO\t9"}
            << "caracteres de controle";
        QTest::newRow("certificate type") << QStringList{"ativar", "--tipo-certificado", "3"} << "1 ou 2";
        QTest::newRow("time limit") << QStringList{"consultar", "--tempo-limite", "-5"} << "--tempo-limite";
        QTest::newRow("unknown state") << QStringList{"ativar", "--uf", "XX"} << "estado desconhecido";
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, 64);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        // Nothing typed as a code is repeated back.
        QVERIFY(!(run.out + run.err).contains(QStringLiteral("SEGREDO")));
        QVERIFY(run.out.isEmpty());
        // Nothing reached the module.
        QVERIFY(m_sim.lastCall().isEmpty());
    }

    // Each function sends what the window's button sends and exits by the module's answer.
    void functions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");

        const QString code = kCode;
        // Each call pattern keeps %1 for the session number the program picks, and functions fills
        // it from what the simulator received; an empty answer leaves the simulator's default
        // reply.
        QTest::newRow("consultar") << QStringList{"consultar"} << "ConsultarSAT|%1" << QByteArray() << 0
                                   << "Código EEEEE: 08000";
        QTest::newRow("consultar busy") << QStringList{"consultar"} << "ConsultarSAT|%1"
                                        << QByteArray("000001|08098|SAT em processamento. Tente novamente.||") << 1
                                        << "Mensagem EEEEE: SAT em processamento. Tente novamente.";
        // Status and rede send the fixed code shown instead of kCode, and this row checks that
        // before activation.
        QTest::newRow("status, placeholder code before activation")
            << QStringList{"status"} << "ConsultarStatusOperacional|%1|73519246" << QByteArray() << 0
            << "Código EEEEE: 10000";
        QTest::newRow("status of an MF-e")
            << QStringList{"status", "--uf", "CE"} << "ConsultarStatusOperacionalMFE|%1|73519246" << QByteArray() << 0
            << "Código EEEEE: 10000";
        // Defaults come from configure: certificate type 1, kCode, the shop CNPJ without
        // punctuation and 35 for São Paulo.
        QTest::newRow("ativar") << QStringList{"ativar"}
                                << QStringLiteral("AtivarSAT|%1|1|%2|%3|35").arg("%1", code, kShopCnpj) << QByteArray()
                                << 0 << "Código EEEEE: 04000";
        QTest::newRow("ativar with options")
            << QStringList{"ativar", "--codigo", "OUTRO-CODIGO-1",     "--cnpj", "12.345.678/0001-95",
                           "--uf",   "ce",       "--tipo-certificado", "2"}
            << QStringLiteral("AtivarSAT|%1|2|OUTRO-CODIGO-1|%2|23").arg("%1", kHouseCnpj) << QByteArray() << 0
            << "Código EEEEE: 04006";
        // The two CNPJs go joined, house first; functions compares only the start of the call, so
        // what follows the last separator is not checked.
        QTest::newRow("vincular")
            << QStringList{"vincular"}
            << QStringLiteral("AssociarAssinatura|%1|%2|%3%4|").arg("%1", code, kHouseCnpj, kShopCnpj)
            << QByteArray("000001|13000|Assinatura do AC registrada||") << 0 << "Código EEEEE: 13000";
        // Rows with exit code 1 are answers the module gave that the program counts as failures;
        // the line printed has the same shape either way.
        QTest::newRow("fim-a-fim") << QStringList{"fim-a-fim"} << QStringLiteral("TesteFimAFim|%1|%2|").arg("%1", code)
                                   << QByteArray("000001|09002|SAT ainda não ativado||") << 1 << "Código EEEEE: 09002";
        QTest::newRow("bloquear") << QStringList{"bloquear"} << QStringLiteral("BloquearSAT|%1|%2").arg("%1", code)
                                  << QByteArray("000001|16000|Equipamento SAT bloqueado com sucesso||") << 0
                                  << "Mensagem EEEEE: Equipamento SAT bloqueado com sucesso";
        QTest::newRow("desbloquear") << QStringList{"desbloquear"}
                                     << QStringLiteral("DesbloquearSAT|%1|%2").arg("%1", code)
                                     << QByteArray("000001|17005|SAT ja desbloqueado||") << 1 << "Código EEEEE: 17005";
        QTest::newRow("rede of a SAT") << QStringList{"rede"} << "ConfigurarInterfaceDeRede|%1|73519246|"
                                       << QByteArray("000001|12000|Rede configurada com sucesso||") << 0
                                       << "Código EEEEE: 12000";
        // --uf takes the letters in any case or the number: ce becomes 23 in the ativar call, and
        // 23 here picks the MF-e function just as CE does in the status row.
        QTest::newRow("rede of an MF-e") << QStringList{"rede", "--uf", "23"}
                                         << "ConfigurarInterfaceDeRedeMFE|%1|73519246|"
                                         << QByteArray("000001|12000|Rede configurada com sucesso||") << 0
                                         << "Código EEEEE: 12000";
        QTest::newRow("atualizar") << QStringList{"atualizar"}
                                   << QStringLiteral("AtualizarSoftwareSAT|%1|%2").arg("%1", code)
                                   << QByteArray("000001|14000|Software atualizado com sucesso||") << 0
                                   << "Código EEEEE: 14000";
        QTest::newRow("sessao N") << QStringList{"sessao", "77"}
                                  << QStringLiteral("ConsultarNumeroSessao|%1|%2|77").arg("%1", code)
                                  << QByteArray("000077|08000|SAT em operação||") << 0 << "Código EEEEE: 08000";
        QTest::newRow("sessao that does not exist")
            << QStringList{"sessao", "77"} << QStringLiteral("ConsultarNumeroSessao|%1|%2|77").arg("%1", code)
            << QByteArray("000001|11003|Sessão não existe||") << 1 << "Código EEEEE: 11003";
        QTest::newRow("ultima-sessao") << QStringList{"ultima-sessao"}
                                       << QStringLiteral("ConsultarUltimaSessaoFiscal|%1|%2").arg("%1", code)
                                       << QByteArray("000001|19003|Não existe sessão fiscal||") << 1
                                       << "Código EEEEE: 19003";
        // The type is passed through as the third field, and both new-code fields are sent as
        // typed.
        QTest::newRow("trocar-codigo, emergency code")
            << QStringList{"trocar-codigo", "--tipo",       "2", "--novo-codigo", "NOVO-CODIGO-1",
                           "--confirmacao", "NOVO-CODIGO-1"}
            << QStringLiteral("TrocarCodigoDeAtivacao|%1|%2|2|NOVO-CODIGO-1|NOVO-CODIGO-1").arg("%1", code)
            << QByteArray("000001|18002|Código de ativação de emergência incorreto||") << 1 << "Código EEEEE: 18002";
    }

    void functions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, call);
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(QString, line);

        // Only the function name is needed to queue an answer; the rest of the pattern waits for
        // the session number.
        const QString function = call.section(QLatin1Char('|'), 0, 0);
        if (!answer.isEmpty())
            m_sim.setNextAnswer(function, answer);
        const Run run = cli(arguments);
        QVERIFY2(run.out.contains(line + QLatin1Char('\n')), qPrintable(run.out + run.err));
        QCOMPARE(run.exitCode, exitCode);

        // The session the request took is the first field of what reached the driver.
        const QString last = m_sim.lastCall();
        // The session is read from the second field of the recorded call and put in for %1, so the
        // whole expected call is compared without knowing the number beforehand. For example, a
        // recorded call "AtivarSAT|123456|..." yields 123456.
        const QString session = last.section(QLatin1Char('|'), 1, 1);
        QVERIFY2(last.startsWith(call.arg(session)), qPrintable(last));
        // Both header spellings occur among the commands, and every command's output must begin
        // with one of them.
        QVERIFY(run.out.startsWith(QStringLiteral("Numero sessão: ")) ||
                run.out.startsWith(QStringLiteral("Numero da sessão: ")));
    }

    void jsonAnswers()
    {
        Run run = cli({QStringLiteral("consultar"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        QJsonObject obj = jsonOf(run);
        QCOMPARE(obj.value(QStringLiteral("funcao")).toString(), QStringLiteral("ConsultarSAT"));
        QCOMPARE(obj.value(QStringLiteral("codigo")).toString(), QStringLiteral("08000"));
        QCOMPARE(obj.value(QStringLiteral("mensagem")).toString(), QStringLiteral("SAT em operação"));
        QJsonArray rows = obj.value(QStringLiteral("linhas")).toArray();
        // At least three rows must come back, and the second one must be exactly the code row.
        QVERIFY(rows.size() >= 3);
        QCOMPARE(rows.at(1).toObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("Código EEEEE")},
                                                     {QStringLiteral("value"), QStringLiteral("08000")}}));

        // The status rows come decoded, as the window shows them.
        run = cli({QStringLiteral("status"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        obj = jsonOf(run);
        QCOMPARE(obj.value(QStringLiteral("funcao")).toString(), QStringLiteral("ConsultarStatusOperacional"));
        QCOMPARE(obj.value(QStringLiteral("codigo")).toString(), QStringLiteral("10000"));
        rows = obj.value(QStringLiteral("linhas")).toArray();
        bool stateShown = false;
        // Any row naming the operation state with the decoded text is enough; the order of the
        // rows is not checked.
        for (const QJsonValue& row : rows)
            stateShown |=
                row.toObject().value(QStringLiteral("name")).toString() ==
                    QStringLiteral("Estado de operação do SAT") &&
                row.toObject().value(QStringLiteral("value")).toString() == QStringLiteral("DESBLOQUEADO (0)");
        QVERIFY2(stateShown, run.out.toUtf8().constData());

        // An alert code before the message does not hide the message.
        m_sim.setNextAnswer(QStringLiteral("ConsultarSAT"),
                            "000412|08098|0000|SAT em processamento. Tente novamente.||");
        run = cli({QStringLiteral("consultar"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 1);
        obj = jsonOf(run);
        QCOMPARE(obj.value(QStringLiteral("codigo")).toString(), QStringLiteral("08098"));
        QCOMPARE(obj.value(QStringLiteral("mensagem")).toString(),
                 QStringLiteral("SAT em processamento. Tente novamente."));
    }

    void noAnswer_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");

        // Each fault applies to ConsultarSAT, named after @; the 30000 ms delay outlasts a
        // one-second --tempo-limite, so the program must give up first.
        QTest::newRow("empty answer") << "empty@ConsultarSAT" << QStringList() << "TIMEOUT";
        QTest::newRow("driver crash") << "crash@ConsultarSAT" << QStringList() << "terminou inesperadamente";
        QTest::newRow("time limit") << "delay=30000@ConsultarSAT" << QStringList{"--tempo-limite", "1"}
                                    << "Sem resposta do módulo em 1 s";
    }

    void noAnswer()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QFile file(root() + QStringLiteral("/simulator/fault"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fault.toUtf8());
        file.close();

        QElapsedTimer timer;
        timer.start();
        const Run run = cli(QStringList{QStringLiteral("consultar"), QStringLiteral("--json")} + options);
        // All three end with 2 and EEEEE as codigo, in the same JSON shape as a real answer.
        QCOMPARE(run.exitCode, 2);
        const QJsonObject obj = jsonOf(run);
        QCOMPARE(obj.value(QStringLiteral("codigo")).toString(), QStringLiteral("EEEEE"));
        QVERIFY2(obj.value(QStringLiteral("mensagem")).toString().contains(message), qPrintable(run.out));
        // Well under the injected 30-second delay, so in the delay row it was the time limit that
        // ended the run, not the driver.
        QVERIFY(timer.elapsed() < 25000);
    }

    void refusedByTheState()
    {
        // Paraná is neither SP nor CE, so status is refused with 78 before any call; lastCall
        // staying empty shows the module was never reached.
        Register::saveUfFed(QStringLiteral("41 - PR - PARANÁ"));
        const Run run = cli({QStringLiteral("status")});
        QCOMPARE(run.exitCode, 78);
        QVERIFY2(run.err.contains(QStringLiteral("precisa do estado SP (SAT) ou CE (MF-e)")), qPrintable(run.err));
        QVERIFY(m_sim.lastCall().isEmpty());
    }

    void noDriverConfigured()
    {
        // Clearing the saved path gives 78 and a hint naming --driver; the second run shows that
        // the option alone is enough.
        Register::saveDllPath(QString());
        const Run run = cli({QStringLiteral("consultar")});
        QCOMPARE(run.exitCode, 78);
        QVERIFY(run.err.contains(QStringLiteral("--driver")));
        // Named on the command line, it serves.
        QCOMPARE(cli({QStringLiteral("consultar"), QStringLiteral("--driver"), QStringLiteral(ORVO_SIMULATOR_PATH)})
                     .exitCode,
                 0);
    }

    // While the window (or another command) holds the machine's guard, no module call is made.
    void windowRunning()
    {
        // Claiming the key the program uses makes this test process the running window, as far as
        // the child can tell.
        InstanceGuard window(QStringLiteral("9B05BB5F-35A0-6F87-AD93-18185D714342"));
        QVERIFY(window.claim());
        QElapsedTimer timer;
        timer.start();
        const Run run = cli({QStringLiteral("consultar")});
        // A held guard ends the run with 3; the time check shows the command gives up instead of
        // waiting for the guard to be freed.
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains(QStringLiteral("já está em execução")), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(m_sim.lastCall().isEmpty());
        QVERIFY(timer.elapsed() < 20000);
        // Help needs no guard.
        QCOMPARE(cli({QStringLiteral("--help")}).exitCode, 0);
    }

    // Activation stores the data it used; a code change stores the new code, and only that.
    void successesAreStored()
    {
        // The CNPJ given on the command line replaces the one configure saved with punctuation.
        Run run = cli({QStringLiteral("ativar"), QStringLiteral("--cnpj"), kShopCnpj});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(Register::readActiveModule());
        QCOMPARE(Register::readCnpjCompany(), kShopCnpj);

        const QString otherPath = root() + QStringLiteral("/tmp/libother.so");
        // A symlink to the same simulator gives a different --driver path, so the check below can
        // tell the saved path from the one given.
        QVERIFY(QFile::link(QStringLiteral(ORVO_SIMULATOR_PATH), otherPath));
        // With '-' both values are read from stdin, one line for the new code and one for its
        // confirmation.
        run = cli({QStringLiteral("trocar-codigo"), QStringLiteral("--novo-codigo"), QStringLiteral("-"),
                   QStringLiteral("--confirmacao"), QStringLiteral("-"), QStringLiteral("--driver"), otherPath},
                  "NOVO-CODIGO-2\nNOVO-CODIGO-2\n");
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("Código EEEEE: 18000\n")));
        QCOMPARE(Register::readActivationCode(), QStringLiteral("NOVO-CODIGO-2"));
        // The driver named for this command alone stays unsaved.
        QCOMPARE(Register::readDllPath(), QStringLiteral(ORVO_SIMULATOR_PATH));

        // Later commands send the new code.
        QCOMPARE(cli({QStringLiteral("bloquear")}).exitCode, 0);
        QVERIFY(m_sim.lastCall().contains(QStringLiteral("|NOVO-CODIGO-2")));
    }

    // Codes given to a command appear in no output and nowhere the program stores text.
    void secretsStayHidden()
    {
        // A code read from stdin, codes given as arguments, and a JSON status run are three routes
        // a secret could leak through.
        const Run activate =
            cli({QStringLiteral("ativar"), QStringLiteral("--codigo"), QStringLiteral("-")}, "SEGREDO-ATIVO-7\n");
        QCOMPARE(activate.exitCode, 0);
        const Run change =
            cli({QStringLiteral("trocar-codigo"), QStringLiteral("--novo-codigo"), QStringLiteral("SEGREDO-NOVO-8"),
                 QStringLiteral("--confirmacao"), QStringLiteral("SEGREDO-NOVO-8"), QStringLiteral("--json")});
        QCOMPARE(change.exitCode, 0);
        const Run status = cli({QStringLiteral("status"), QStringLiteral("--json")});
        QCOMPARE(status.exitCode, 0);
        for (const Run& run : {activate, change, status})
            QVERIFY2(!(run.out + run.err).contains(QStringLiteral("SEGREDO")), qPrintable(run.out + run.err));
        // SEGREDO-123 is the code configure saved, so even the saved activation code must not show
        // up in the plain bytes.
        const QByteArray stored = storedBytes();
        QVERIFY(stored.size() > 0);
        for (const char* secret : {"SEGREDO-ATIVO-7", "SEGREDO-NOVO-8", "SEGREDO-123"})
            QVERIFY2(!stored.contains(secret), secret);
    }

    void moduleLog()
    {
        QVERIFY(cli({QStringLiteral("ativar")}).exitCode == 0);
        QFile fault(root() + QStringLiteral("/simulator/fault"));
        QVERIFY(fault.open(QIODevice::WriteOnly));
        // log=25 sets the record count that every check below expects.
        fault.write("log=25 log-pipes");
        fault.close();

        // On the standard output, as the records come.
        Run run = cli({QStringLiteral("log")});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 25);
        // Each record: the serial, a dd/mm/yyyy hh:mm:ss stamp, two fields without pipes, and a
        // last field ending in a pipe.
        static const QRegularExpression saved(
            QStringLiteral("^900004019\\|\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\|[^|]*\\|[^|]*\\|.*\\|$"));
        for (const QString& line : lines)
            QVERIFY2(saved.match(line).hasMatch(), qPrintable(line));
        // The function's return code is printed on stderr, so stdout holds records only.
        QVERIFY(run.err.contains(QStringLiteral("ExtrairLogs: 15000")));

        // Into a file, the same text.
        const QString file = root() + QStringLiteral("/tmp/modulo.txt");
        run = cli({QStringLiteral("log"), QStringLiteral("--saida"), file, QStringLiteral("--serie"),
                   QStringLiteral("900004019")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("Log salvo em %1 (25 registros).\n").arg(file));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 25);

        // Into a folder, under the name the log page gives it.
        run = cli({QStringLiteral("log"), QStringLiteral("--saida"), root() + QStringLiteral("/tmp")});
        QCOMPARE(run.exitCode, 0);
        // Given a folder, the file is named after the serial number configure saved.
        QVERIFY(QFileInfo::exists(root() + QStringLiteral("/tmp/900004019.txt")));

        // As JSON records.
        run = cli({QStringLiteral("log"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject obj = jsonOf(run);
        QCOMPARE(obj.value(QStringLiteral("codigo")).toString(), QStringLiteral("15000"));
        const QJsonArray records = obj.value(QStringLiteral("registros")).toArray();
        QCOMPARE(records.size(), 25);
        // QJsonObject returns its keys sorted, so this fixes the set of fields but not their order
        // in the output.
        QCOMPARE(records.at(0).toObject().keys(),
                 (QStringList{"datetime", "details", "process", "serialnumber", "type"}));

        // A file that cannot be written is said, and nothing is left half written.
        const QString notAFolder = root() + QStringLiteral("/tmp/modulo.txt/log.txt");
        // modulo.txt is a file, so no path beneath it can be written, and the run reports this
        // with exit code 73.
        run = cli({QStringLiteral("log"), QStringLiteral("--saida"), notAFolder});
        QCOMPARE(run.exitCode, 73);
        QVERIFY2(run.err.contains(QStringLiteral("não foi possível gravar o arquivo")), qPrintable(run.err));
        QCOMPARE(QFileInfo(file).size(), written.size());
    }

    void moduleLogRefused()
    {
        // Not activated, the module refuses to hand its log over to a wrong code.
        m_sim.setNextAnswer(QStringLiteral("ExtrairLogs"), "000001|15001|Código de ativação inválido||");
        const QString file = root() + QStringLiteral("/tmp/modulo.txt");
        const Run run = cli({QStringLiteral("log"), QStringLiteral("--saida"), file});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("Código EEEEE: 15001")));
        // A refused log leaves no output file behind, not even an empty one.
        QVERIFY(!QFile::exists(file));
    }

    // The health check, against units the substitute driver plays: the verdict, the Nagios line and
    // exit status, and the metrics file read back.
    void health_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("tolerance");

        // Each row names one metric to check, with its expected value and tolerance; the exit code
        // is also checked as orvo_module_health_level.
        QTest::newRow("healthy SAT") << QByteArray() << "SP" << 0 << "orvo_module_block_state" << 0.0 << 0.0;
        // The substitute MF-e runs in the tax authority's test environment.
        QTest::newRow("MF-e in tests") << QByteArray() << "CE" << 1 << "orvo_module_pending_cfe" << 0.0 << 0.0;
        QTest::newRow("certificate expiring")
            << QByteArray("cert-expiring") << "SP" << 1 << "orvo_module_certificate_expiry_days" << 10.0 << 0.0;
        QTest::newRow("certificate expired")
            << QByteArray("cert-expired") << "SP" << 2 << "orvo_module_certificate_expiry_days" << -3.0 << 0.0;
        QTest::newRow("memory full") << QByteArray("memory-full") << "SP" << 2 << "orvo_module_memory_used_ratio"
                                     << 0.96 << 0.005;
        QTest::newRow("no communication")
            << QByteArray("no-communication") << "CE" << 2 << "orvo_module_last_communication_days" << 12.0 << 0.1;
        // Same fault as the row above, checking another metric it affects.
        QTest::newRow("pending CF-e") << QByteArray("no-communication") << "CE" << 2 << "orvo_module_pending_cfe"
                                      << 37.0 << 0.0;
        QTest::newRow("clock off") << QByteArray("clock-off") << "SP" << 1 << "orvo_module_clock_offset_seconds"
                                   << 600.0 << 5.0;
        QTest::newRow("blocked by the tax authority")
            << QByteArray("sefaz-blocked") << "SP" << 2 << "orvo_module_block_state" << 1.0 << 0.0;
        QTest::newRow("no answer") << QByteArray("empty") << "SP" << 2 << "orvo_module_up" << 0.0 << 0.0;
    }

    void health()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QString, uf);
        QFETCH(int, exitCode);
        QFETCH(QString, metric);
        QFETCH(double, value);
        QFETCH(double, tolerance);

        // Activation runs before the fault is set, so the fault never affects it.
        QCOMPARE(cli({QStringLiteral("ativar"), QStringLiteral("--uf"), uf}).exitCode, 0);
        setFault(fault);
        const QString file = root() + QStringLiteral("/tmp/ativador-orvo.prom");
        const Run run = cli({QStringLiteral("saude"), QStringLiteral("--prometheus"), file});
        QCOMPARE(run.exitCode, exitCode);

        // The plugin's line: the state, a summary, and performance data after "|".
        static const char* const states[] = {"OK", "ATENÇÃO", "CRÍTICO", "DESCONHECIDO"};
        // states is indexed by the exit code, so an exit of 2 must start the line with "ORVO
        // CRÍTICO - ".
        const QString first = run.out.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(first.startsWith(QStringLiteral("ORVO %1 - ").arg(QString::fromUtf8(states[exitCode]))),
                 qPrintable(run.out));
        // An empty answer brings no performance data, so only the other runs that are not OK must
        // have the " | '" part.
        if (exitCode != 0 && !fault.startsWith("empty"))
            QVERIFY2(first.contains(QStringLiteral(" | '")), qPrintable(first));
        // Each item is a quoted lowercase name and a number with an optional % or s unit, followed
        // by up to four ;-separated fields.
        static const QRegularExpression perfItem(QStringLiteral("^'[a-z_]+'=-?[0-9.]+(%|s)?(;[^; ]*){0,4}$"));
        for (const QString& item : first.section(QStringLiteral(" | "), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY2(perfItem.match(item).hasMatch(), qPrintable(item));
        // One line per finding below it.
        QVERIFY(run.out.count(QLatin1Char('\n')) >= 2);

        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QString serial;
        const QHash<QString, double> values = samples(QString::fromUtf8(written.readAll()), &serial);
        QVERIFY2(values.contains(metric), qPrintable(QStringList(values.keys()).join(QLatin1Char(' '))));
        QVERIFY2(qAbs(values.value(metric) - value) <= tolerance,
                 qPrintable(QStringLiteral("%1 = %2").arg(metric).arg(values.value(metric))));
        QCOMPARE(values.value(QStringLiteral("orvo_module_health_level")), double(exitCode));
        // up is 0 only in the empty-answer row, where the module gave nothing.
        QCOMPARE(values.value(QStringLiteral("orvo_module_up")), fault.startsWith("empty") ? 0.0 : 1.0);
        // The check timestamp must be within two minutes of the test's own clock.
        QVERIFY(qAbs(values.value(QStringLiteral("orvo_module_check_timestamp_seconds")) -
                     double(QDateTime::currentSecsSinceEpoch())) < 120);
        QVERIFY(serial.startsWith(QStringLiteral("900004019")));
        // Whenever an answer came, the return code must be 10000, the status call's success code,
        // even when the verdict is not OK.
        if (!fault.startsWith("empty"))
            QCOMPARE(values.value(QStringLiteral("orvo_module_return_code")), 10000.0);
        // The judging's own JSON, for scripts.
        const Run json = cli({QStringLiteral("saude"), QStringLiteral("--json")});
        QCOMPARE(json.exitCode, exitCode);
        // The JSON's estado equals the exit code, and at least one finding must be listed.
        QCOMPARE(jsonOf(json).value(QStringLiteral("estado")).toInt(), exitCode);
        QVERIFY(jsonOf(json).value(QStringLiteral("findings")).toArray().size() > 0);
    }

    // What cannot be checked is unknown (3); the window's guard leaves the metrics as they were.
    void healthUnknown()
    {
        // PR makes the status check impossible, so the verdict is unknown, yet the file is still
        // written, holding level 3 and up 0.
        const QString file = root() + QStringLiteral("/tmp/ativador-orvo.prom");
        Register::saveUfFed(QStringLiteral("41 - PR - PARANÁ"));
        Run run = cli({QStringLiteral("saude"), QStringLiteral("--prometheus"), file});
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.out.startsWith(QStringLiteral("ORVO DESCONHECIDO - A função Estado Operacional precisa")),
                 qPrintable(run.out));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Kept to show that the guarded run at the end leaves the file unchanged byte for byte.
        const QByteArray before = written.readAll();
        written.close();
        const QHash<QString, double> values = samples(QString::fromUtf8(before));
        QCOMPARE(values.value(QStringLiteral("orvo_module_health_level"), -1), 3.0);
        QCOMPARE(values.value(QStringLiteral("orvo_module_up"), -1), 0.0);

        // A metrics file that cannot be written is said, after the verdict.
        run = cli({QStringLiteral("saude"), QStringLiteral("--prometheus"), file + QStringLiteral("/x.prom")});
        QCOMPARE(run.exitCode, 73);
        QVERIFY(run.out.startsWith(QStringLiteral("ORVO DESCONHECIDO - ")));
        QVERIFY(run.err.contains(QStringLiteral("não foi possível gravar")));

        // A code the window moved into the desktop's keyring, which a timer outside the user's
        // session cannot reach: asked without it, the module would answer as if it were wrong.
        Register::saveUfFed(QStringLiteral("35 - SP - SÃO PAULO"));
        {
            // Written straight into the native settings, bypassing Register: the saved code is
            // removed and the keyring flag set.
            QSettings module(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NB-ORBITAL"),
                             QStringLiteral("zev"));
            module.remove(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD"));
            module.setValue(QStringLiteral("GROUP_SETTINGS/ACTIVATION_COD_KEYRING"), true);
        }
        m_sim.reset();
        run = cli({QStringLiteral("saude")});
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.out.startsWith(QStringLiteral("ORVO DESCONHECIDO - o código de ativação está no chaveiro")),
                 qPrintable(run.out));
        // The status function was never called, because the check stops before asking the module.
        QVERIFY(!m_sim.lastCall().startsWith(QStringLiteral("ConsultarStatusOperacional")));
        // The code is saved again so the last part is stopped by the guard, not by the keyring.
        Register::saveActivationCode(kCode);

        m_sim.reset();
        InstanceGuard window(QStringLiteral("9B05BB5F-35A0-6F87-AD93-18185D714342"));
        QVERIFY(window.claim());
        // Back to SP so that only the held guard can make the run unknown.
        Register::saveUfFed(QStringLiteral("35 - SP - SÃO PAULO"));
        run = cli({QStringLiteral("saude"), QStringLiteral("--prometheus"), file});
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.out.startsWith(QStringLiteral("ORVO DESCONHECIDO - o Ativador Orvo já está em execução")),
                 qPrintable(run.out));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file still holds the bytes from the first run, so the guarded run wrote no metrics.
        QCOMPARE(written.readAll(), before);
        QVERIFY(m_sim.lastCall().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliProgram)
#include "tst_cliprogram.moc"
