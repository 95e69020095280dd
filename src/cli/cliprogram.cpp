/*
 * Runs one command of the fiscal module's command line program and turns it into an exit status.
 * run first calls parse, which fills a Parsed and returns either a final status or -1 to go on.
 * run then claims the window's single-instance key, opens the database for the command's life, and
 * points m_call at a FunctionCall on its stack before handing over to runLog, runHealth or
 * runFunction. Those three share prepare, which lays the command-line values over the stored
 * settings, and ask, which calls the module and always leaves a payload. m_call is valid only
 * while run is on the stack.
 */
#include "cli/cliprogram.h"

#include "cli/clilog.h"
#include "cli/functionanswer.h"
#include "cli/functioncall.h"
#include "cli/healthreport.h"
#include "fiscal/driverhostclient.h"
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "fiscal/sessioncounter.h"
#include "health/healthjudge.h"
#include "health/statusfields.h"
#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "models/logtablemodel.h"
#include "network/networkconfig.h"
#include "process/identity.h"
#include "process/instanceguard.h"
#include "process/quitsignalwatcher.h"
#include "settings/secretstore.h"
#include "settings/settings.h"
#include "ui/functionrequest.h"
#include "ui/logviewcontroller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThreadPool>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {
// The window's single-instance key: a command that calls the module never runs beside it.
const char* const kInstanceKey = "9B05BB5F-35A0-6F87-AD93-18185D714342";

// A command word and the operation it selects; the word is compared exactly, so case matters.
struct Command
{
    const char* name;
    int operation; // FunctionRequest::Operation, or -1 for the commands of their own
};

// The lookup table for operationOf and the list commandNames prints, in this order. The two
// negative operations are handled by runLog and runHealth rather than by a FunctionRequest
// builder.
const Command kCommands[] = {
    {"consultar", FunctionRequest::Consult},
    {"status", FunctionRequest::OperationalStatus},
    {"ativar", FunctionRequest::Activate},
    {"vincular", FunctionRequest::Link},
    {"fim-a-fim", FunctionRequest::EndToEnd},
    {"bloquear", FunctionRequest::Block},
    {"desbloquear", FunctionRequest::Unblock},
    {"rede", FunctionRequest::ConfigureNetwork},
    {"atualizar", FunctionRequest::Update},
    {"sessao", FunctionRequest::SessionQuery},
    {"ultima-sessao", FunctionRequest::LastFiscalSession},
    {"trocar-codigo", FunctionRequest::ChangeCode},
    {"log", -1},
    {"saude", -3},
};

// These must match the numbers given to "log" and "saude" in kCommands, since run dispatches on
// them; -2 is left for an unknown word.
const int kLog = -1;
const int kHealth = -3;
// A health check that waits longer than this for one answer would hold up the monitoring.
const int kHealthLimitMs = 60000;

// The command words joined by ", " for the unknown-command message, starting "consultar, status,
// ativar".
QString commandNames()
{
    QStringList names;
    for (const Command& c : kCommands)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}

// Linear search of kCommands. It returns -2 when no word matches, which parse treats as an unknown
// command. Example: "log" gives -1, while "Log" gives -2.
int operationOf(const QString& command)
{
    for (const Command& c : kCommands)
        if (command == QLatin1String(c.name))
            return c.operation;
    return -2;
}

// Options that only one command takes.
const QHash<QString, QString>& optionOwners()
{
    // Built once, on first call. An option not listed here is accepted with any command. A listed
    // one makes parse refuse it with any other command: "consultar --saida x" is a usage error.
    static const QHash<QString, QString> owners = {
        {QStringLiteral("novo-codigo"), QStringLiteral("trocar-codigo")},
        {QStringLiteral("confirmacao"), QStringLiteral("trocar-codigo")},
        {QStringLiteral("tipo"), QStringLiteral("trocar-codigo")},
        {QStringLiteral("saida"), QStringLiteral("log")},
        {QStringLiteral("prometheus"), QStringLiteral("saude")},
    };
    return owners;
}

// Codes travel in "|"-separated requests: a "|" or a control character would cut them.
bool fitsARequest(const QString& text)
{
    // An empty text passes, so parse can run this on options that were not given and get back
    // their empty value.
    for (const QChar c : text)
        if (c == QLatin1Char('|') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString digitsOnly(QString text)
{
    // Static, so the pattern is compiled once. Example: "12.345/67-8" becomes "12345678".
    static const QRegularExpression other(QStringLiteral("[^0-9]"));
    return text.remove(other);
}

// One line of the "Salvar Log" file, written as the records come.
QString savedLine(const LogRecord& r)
{
    QString line;
    // Five fields, then five separators and the newline, which is where the 6 comes from.
    line.reserve(r.serialnumber.size() + r.datetime.size() + r.process.size() + r.type.size() + r.details.size() + 6);
    // Every field, the last included, is followed by "|": fields A, B, C, D, E give "A|B|C|D|E|"
    // and a newline, the layout the help text gives for the log command.
    for (const QString* field : {&r.serialnumber, &r.datetime, &r.process, &r.type, &r.details}) {
        line += *field;
        line += QLatin1Char('|');
    }
    line += QLatin1Char('\n');
    return line;
}

// One JSON object per row, in model order, with the same five fields savedLine writes; an empty
// model gives an empty array.
QJsonArray recordsJson(const LogTableModel& rows)
{
    QJsonArray array;
    for (int i = 0; i < rows.count(); ++i) {
        const LogRecord& r = rows.record(i);
        array.append(QJsonObject{{QStringLiteral("serialnumber"), r.serialnumber},
                                 {QStringLiteral("datetime"), r.datetime},
                                 {QStringLiteral("process"), r.process},
                                 {QStringLiteral("type"), r.type},
                                 {QStringLiteral("details"), r.details}});
    }
    return array;
}

// Everything queued for the database is written before the command returns.
struct DatabaseSession
{
    // Both tables open the same database file. run builds this only after the instance key is
    // claimed, so a refused command never opens the file.
    DatabaseSession()
    {
        Log::start(QStringLiteral("zev_db.db"));
        ModulesTable::start(QStringLiteral("zev_db.db"));
    }
    // Runs when run returns, after the command's output is written. The instance guard is declared
    // earlier and so released later, which means no other program starts while these writes are
    // pending.
    ~DatabaseSession()
    {
        // A driver call still running (a time limit passed) gets a moment; one that hangs is
        // left behind.
        FiscalModule::pool()->waitForDone(2000);
        // The next run goes on from the last session number really used, not from the end of
        // the block this one reserved.
        SessionCounter::instance()->release();
        // The hosts end now, while their last words still go into the log rather than onto the
        // terminal.
        DriverHostClient::stopAll();
        // The log is shut last, so what the steps above write to it is still stored.
        ModulesTable::instance()->shutdown();
        Log::instance()->shutdown();
    }
    // Not copyable: a copy would run the whole shutdown a second time.
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;
};
} // namespace

// What parse reads from the command line, handed on to the runners.
struct CliProgram::Parsed
{
    QString command;
    // Stays -2 until parse finds the command; afterwards it holds a FunctionRequest operation,
    // kLog or kHealth.
    int operation = -2;
    QStringList positional;
    bool json = false;
    // Milliseconds from --tempo-limite. It is 0 when the option is not given; runHealth replaces
    // that with its own limit, and the other runners pass it on unchanged.
    int limitMs = 0;
    int session = 0;
    // Set only for "sessao N"; without it the session query goes through the plain SessionQuery
    // build.
    bool hasSession = false;
    // Values named on the command line; absent ones come from the stored settings.
    QHash<QString, QString> values;
};

CliProgram::CliProgram(QObject* parent) : QObject(parent) {}

// Written on stdout for -v/--version: the application name, its version and "(linha de comando)",
// then a newline.
QString CliProgram::versionText()
{
    return QStringLiteral("%1 %2 (linha de comando)\n").arg(Identity::application(), Identity::version());
}

// Printed on stdout by -h/--help; the commands and options it lists are those kCommands and parse
// accept.
QString CliProgram::helpText()
{
    return QStringLiteral(
        "Uso: ativador-orvo-cli COMANDO [OPÇÕES]\n"
        "\n"
        "Executa as funções do módulo fiscal (SAT-CF-e ou MF-e) pela linha de comando, com as mesmas\n"
        "configurações, o mesmo banco de dados e o mesmo driver do Ativador Orvo. Cada função envia o\n"
        "que o botão da janela enviaria, tirado das configurações salvas; as opções trocam um valor só\n"
        "para este comando, sem salvá-lo.\n"
        "\n"
        "Comandos:\n"
        "  consultar          Consultar (ConsultarSAT)\n"
        "  status             Estado Operacional (SAT com a UF SP, MF-e com a UF CE)\n"
        "  ativar             Ativar (AtivarSAT); com sucesso, as configurações usadas são salvas\n"
        "  vincular           Vinculação (AssociarAssinatura)\n"
        "  fim-a-fim          Teste Fim a Fim (TesteFimAFim)\n"
        "  bloquear           Bloquear (BloquearSAT)\n"
        "  desbloquear        Desbloquear (DesbloquearSAT)\n"
        "  rede               Configurar Rede, com a configuração de rede salva\n"
        "  atualizar          Atualizar (AtualizarSoftwareSAT)\n"
        "  sessao [N]         Consultar Sessão: a resposta da sessão N (sem N, a da sessão anterior)\n"
        "  ultima-sessao      Última Sessão Fiscal (ConsultarUltimaSessaoFiscal)\n"
        "  trocar-codigo      Trocar Código Ativação; com sucesso, o novo código é salvo\n"
        "  saude              Consultar e Estado Operacional, avaliados como no diagnóstico da\n"
        "                     janela; responde como um plugin do Nagios (resumo | dados de\n"
        "                     desempenho, depois um item por linha)\n"
        "  log                extrai o log do módulo, uma linha por registro, no formato do\n"
        "                     \"Salvar Log\" (número de série|data/hora|processo|tipo|descrição|)\n"
        "\n"
        "Opções:\n"
        "  --json                     a resposta em JSON: {\"funcao\", \"codigo\", \"mensagem\",\n"
        "                             \"linhas\": [{\"name\", \"value\"}, ...]}\n"
        "  --tempo-limite SEGUNDOS    desiste da resposta depois desse tempo (saída 2); saude\n"
        "                             espera 60 segundos se nada for dito\n"
        "  --driver CAMINHO           a biblioteca do driver do fabricante\n"
        "  --serie NÚMERO             o número de série do módulo (nos registros do log)\n"
        "  --codigo CÓDIGO            o código de ativação; \"-\" o lê da entrada padrão\n"
        "  --cnpj CNPJ                o CNPJ do contribuinte\n"
        "  --cnpj-sh CNPJ             o CNPJ da software house\n"
        "  --assinatura TEXTO         a assinatura do AC; \"-\" a lê da entrada padrão\n"
        "  --uf UF                    o estado: código (35), sigla (SP) ou nome\n"
        "  --tipo-certificado 1|2     1 AC-SAT, 2 ICP-Brasil\n"
        "  --tipo 1|2                 trocar-codigo: 1 código de ativação, 2 código de emergência\n"
        "  --novo-codigo CÓDIGO       trocar-codigo: o novo código; \"-\" o lê da entrada padrão\n"
        "  --confirmacao CÓDIGO       trocar-codigo: o novo código outra vez; \"-\" idem\n"
        "  --saida ARQUIVO            log: grava o log nesse arquivo em vez da saída padrão (numa\n"
        "                             pasta: no arquivo <número de série>.txt, como o \"Salvar Log\")\n"
        "  --prometheus ARQUIVO       saude: grava os números da avaliação nesse arquivo no formato\n"
        "                             do Prometheus (coletor textfile do node_exporter), de uma vez\n"
        "  -h, --help                 mostra esta ajuda\n"
        "  -v, --version              mostra a versão\n"
        "\n"
        "Um código escrito na linha de comando fica visível para outros usuários da máquina\n"
        "enquanto o comando roda; prefira \"-\" e digite-o (sem eco) ou passe-o pela entrada padrão.\n"
        "Os códigos nunca aparecem na saída nem no log do programa.\n"
        "\n"
        "Enquanto a janela do Ativador Orvo (ou outro comando) estiver aberta, os comandos que chamam\n"
        "o módulo não rodam: dizem isso e terminam com a saída 3.\n"
        "\n"
        "Saída:\n"
        "  0   o módulo respondeu o código de sucesso da função\n"
        "  1   o módulo respondeu outro código\n"
        "  2   sem resposta (tempo esgotado) ou falha do driver\n"
        "  3   o Ativador Orvo já está em execução nesta máquina\n"
        "  64  uso incorreto (comando ou opção inválidos)\n"
        "  73  o arquivo de saída não pôde ser gravado\n"
        "  78  as configurações não permitem a função (por exemplo, a UF)\n"
        "\n"
        "Saída de saude, como os plugins do Nagios: 0 ok, 1 atenção, 2 crítico, 3 desconhecido (a\n"
        "verificação não pôde ser feita). Com a janela aberta o arquivo de --prometheus fica como\n"
        "estava.\n");
}

// Written as UTF-8 bytes and flushed at once, so each piece of output is out before the next call,
// which may block on the module for a long time.
void CliProgram::out(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Same as out, but on stderr; prompts, notices and errors go here so stdout keeps only the answer.
void CliProgram::err(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Reads one line from standard input for an option given as "-". On a Unix terminal the prompt
// goes to stderr and echo is off while the line is typed. From a pipe nothing is prompted and the
// line is read as it is. End of input without a newline returns what was read, possibly empty.
QString CliProgram::readSecret(const QString& prompt)
{
#ifdef Q_OS_UNIX
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        err(prompt + QStringLiteral(": "));
        termios quiet = saved;
        // Only ECHO is cleared, so Enter still ends the line. TCSAFLUSH also drops any input typed
        // ahead before echo went off.
        quiet.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
#else
    const bool terminal = false;
    Q_UNUSED(prompt)
#endif
    QByteArray line;
    int c = 0;
    // Reads byte by byte up to the first newline. The newline itself is dropped, and the rest of
    // the input stays for the next secret.
    while ((c = std::getchar()) != EOF && c != '\n')
        line.append(char(c));
    // A line ending in "\r\n", as from a file written on Windows, loses its "\r" too.
    if (line.endsWith('\r'))
        line.chop(1);
#ifdef Q_OS_UNIX
    // Echo comes back. Since the typed Enter was not echoed, a newline goes to stderr to end the
    // prompt's line.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err(QStringLiteral("\n"));
    }
#endif
    return QString::fromUtf8(line);
}

// Returns a final exit status (help, version or a usage error), or -1 when the command should run.
// parsed is filled along the way and is only complete on -1.
int CliProgram::parse(const QStringList& arguments, Parsed& parsed)
{
    QCommandLineParser parser;
    // A single dash before a word is read as a long option, so "-json" means --json.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList valued = {
        QStringLiteral("tempo-limite"), QStringLiteral("driver"),      QStringLiteral("serie"),
        QStringLiteral("codigo"),       QStringLiteral("cnpj"),        QStringLiteral("cnpj-sh"),
        QStringLiteral("assinatura"),   QStringLiteral("uf"),          QStringLiteral("tipo-certificado"),
        QStringLiteral("tipo"),         QStringLiteral("novo-codigo"), QStringLiteral("confirmacao"),
        QStringLiteral("saida"),        QStringLiteral("prometheus")};
    // Each of these takes a value, as "--driver x" or "--driver=x".
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("valor")));
    parser.addOption(QCommandLineOption(QStringLiteral("json")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v"), QStringLiteral("version")}));

    // Fails on an unknown option or on a value that is missing or unwanted. The message built here
    // names the option only.
    if (!parser.parse(arguments)) {
        // Qt's own message may quote what was typed, a code included: only option names are named.
        const QStringList unknown = parser.unknownOptionNames();
        // Only the first unknown name is reported, with "-" before a single letter and "--"
        // otherwise: "-x" gives "-x" and "--foo" gives "--foo".
        if (!unknown.isEmpty()) {
            err(QStringLiteral("ativador-orvo-cli: opção desconhecida: %1\n")
                    .arg(unknown.first().size() == 1 ? QStringLiteral("-") + unknown.first()
                                                     : QStringLiteral("--") + unknown.first()));
        } else {
            // Qt quotes the option alone, the part before any "=": "Missing value after '--driver'."
            // or "Unexpected value after '--json'.".
            const QString qtText = parser.errorText();
            // The text between the first two single quotes: "Missing value after '--driver'."
            // gives "--driver".
            const QString option = qtText.section(QLatin1Char('\''), 1, 1);
            err(qtText.startsWith(QLatin1String("Unexpected"))
                    ? QStringLiteral("ativador-orvo-cli: a opção %1 não leva valor\n").arg(option)
                    : QStringLiteral("ativador-orvo-cli: falta o valor da opção %1\n").arg(option));
        }
        err(QStringLiteral("Use ativador-orvo-cli --help para ver os comandos e as opções.\n"));
        return UsageError;
    }
    // Checked only after parsing succeeds, so "--help --bogus" is still a usage error; with both
    // -h and -v given, help wins.
    if (parser.isSet(QStringLiteral("help"))) {
        out(helpText());
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out(versionText());
        return Success;
    }

    // Prints the reason and the hint on stderr and yields UsageError, so each check below can
    // return it directly.
    auto usage = [this](const QString& text) {
        err(QStringLiteral("ativador-orvo-cli: %1\n").arg(text));
        err(QStringLiteral("Use ativador-orvo-cli --help para ver os comandos e as opções.\n"));
        return int(UsageError);
    };

    parsed.positional = parser.positionalArguments();
    // The first positional argument is the command, wherever the options stand around it.
    if (parsed.positional.isEmpty())
        return usage(QStringLiteral("falta o comando."));
    parsed.command = parsed.positional.takeFirst();
    parsed.operation = operationOf(parsed.command);
    if (parsed.operation == -2)
        // Not repeated: a code typed in the wrong place must not be shown.
        return usage(QStringLiteral("comando desconhecido. Os comandos são: %1.").arg(commandNames()));

    // Only "sessao" takes a positional number. Example: "sessao 12" sets session 12, while "sessao
    // 0", "sessao 1000000" or "sessao abc" is a usage error.
    if (parsed.operation == FunctionRequest::SessionQuery && !parsed.positional.isEmpty()) {
        bool ok = false;
        parsed.session = parsed.positional.takeFirst().toInt(&ok);
        if (!ok || parsed.session < 1 || parsed.session > 999999)
            return usage(QStringLiteral("o número da sessão vai de 1 a 999999."));
        parsed.hasSession = true;
    }
    // Anything left over is refused, including a number after any command other than sessao.
    if (!parsed.positional.isEmpty())
        return usage(QStringLiteral("argumento a mais para %1.").arg(parsed.command));

    // Only options actually given go into values, so later code can use contains() to tell a given
    // value from a stored one.
    for (const QString& name : valued) {
        if (!parser.isSet(name))
            continue;
        const QString owner = optionOwners().value(name);
        if (!owner.isEmpty() && owner != parsed.command)
            return usage(QStringLiteral("a opção --%1 só vale para o comando %2.").arg(name, owner));
        parsed.values.insert(name, parser.value(name));
    }
    parsed.json = parser.isSet(QStringLiteral("json"));

    // Seconds from 1 to 86400, kept as milliseconds. 30 becomes 30000, and 86400 becomes 86400000,
    // which still fits an int.
    if (parsed.values.contains(QStringLiteral("tempo-limite"))) {
        bool ok = false;
        const int seconds = parsed.values.value(QStringLiteral("tempo-limite")).toInt(&ok);
        if (!ok || seconds < 1 || seconds > 86400)
            return usage(QStringLiteral("--tempo-limite vai de 1 a 86400 segundos."));
        parsed.limitMs = seconds * 1000;
    }
    // An absent option counts as "1", so only a given value other than "1" or "2" is refused.
    for (const QString& name : {QStringLiteral("tipo"), QStringLiteral("tipo-certificado")}) {
        const QString value = parsed.values.value(name, QStringLiteral("1"));
        if (value != QLatin1String("1") && value != QLatin1String("2"))
            return usage(QStringLiteral("--%1 é 1 ou 2.").arg(name));
    }

    // Secrets named "-" come from the standard input, in this order, one line each.
    const QList<QPair<QString, QString>> readable = {
        {QStringLiteral("codigo"), QStringLiteral("Código de ativação")},
        {QStringLiteral("novo-codigo"), QStringLiteral("Novo código")},
        {QStringLiteral("confirmacao"), QStringLiteral("Confirmação do novo código")},
        {QStringLiteral("assinatura"), QStringLiteral("Assinatura do AC")},
    };
    // The list order fixes which stdin line feeds which option. With "--novo-codigo - --codigo -",
    // the first line is still the current code and the second the new one. An option not given as
    // "-" reads no line.
    for (const auto& entry : readable)
        if (parsed.values.value(entry.first) == QLatin1String("-"))
            parsed.values.insert(entry.first, readSecret(entry.second));

    // Checked after the stdin reads, so an empty line typed at the prompt is refused like an empty
    // option.
    for (const QString& name :
         {QStringLiteral("codigo"), QStringLiteral("novo-codigo"), QStringLiteral("confirmacao")}) {
        if (!parsed.values.contains(name))
            continue;
        const QString value = parsed.values.value(name);
        if (value.isEmpty())
            return usage(QStringLiteral("--%1 está vazio.").arg(name));
        if (!fitsARequest(value))
            return usage(QStringLiteral("--%1 não pode ter \"|\" nem caracteres de controle.").arg(name));
    }
    // --tipo may be left out and then defaults to 1, but both new-code values are required for
    // this command.
    if (parsed.operation == FunctionRequest::ChangeCode && (!parsed.values.contains(QStringLiteral("novo-codigo")) ||
                                                            !parsed.values.contains(QStringLiteral("confirmacao"))))
        return usage(QStringLiteral("trocar-codigo precisa de --novo-codigo e --confirmacao."));
    // These may be absent or empty; only a "|" or a control character is refused.
    for (const QString& name : {QStringLiteral("serie"), QStringLiteral("cnpj"), QStringLiteral("cnpj-sh"),
                                QStringLiteral("assinatura"), QStringLiteral("driver")})
        if (!fitsARequest(parsed.values.value(name)))
            return usage(QStringLiteral("--%1 não pode ter \"|\" nem caracteres de controle.").arg(name));
    return -1;
}

// The program's entry point; returns the process exit status.
int CliProgram::run(const QStringList& arguments)
{
    Parsed parsed;
    const int status = parse(arguments, parsed);
    if (status >= 0)
        return status;

    // Only one program talks to the module at a time: the window or one command.
    InstanceGuard guard(QString::fromLatin1(kInstanceKey));
    // Held until run returns. A second command or the open window makes claim fail.
    if (!guard.claim()) {
        const QString reason = QStringLiteral("o Ativador Orvo já está em execução nesta máquina (a janela ou outro "
                                              "comando)");
        // For saude the refusal is itself a health result: an Unknown report goes to stdout in the
        // chosen format, and the Unknown status is returned instead of InstanceRunning.
        if (parsed.operation == kHealth) {
            // A monitoring system reads the standard output; the metrics file stays as it was.
            const HealthReport report = HealthReport::unknown(reason, QString(), QDateTime::currentDateTime());
            out(parsed.json ? QString::fromUtf8(QJsonDocument(report.json()).toJson(QJsonDocument::Indented))
                            : report.nagiosText());
            return HealthReport::Unknown;
        }
        err(QStringLiteral("ativador-orvo-cli: %1. Feche-o ou use as funções nele e tente de novo.\n").arg(reason));
        return InstanceRunning;
    }

    DatabaseSession database;
    qCDebug(lcCli).noquote() << Q_FUNC_INFO << "command" << parsed.command;
    // The window's keyring too, when this session has one; what it says goes into the log.
    SecretStore::open();

    FunctionCall functionCall;
    // prepare, ask and the runners reach the call through m_call. It points at this stack object
    // and is cleared before run returns.
    m_call = &functionCall;
    QuitSignalWatcher quitWatcher;
    // A quit signal interrupts the call in progress instead of ending the process. ask then
    // reports the interruption, and the database still shuts down.
    connect(&quitWatcher, &QuitSignalWatcher::quitRequested, &functionCall, &FunctionCall::interrupt);

    const int result = parsed.operation == kLog      ? runLog(parsed)
                       : parsed.operation == kHealth ? runHealth(parsed)
                                                     : runFunction(parsed);
    m_call = nullptr;
    return result;
}

// Lays the given options over the settings in memory, without saving them, then gives m_call the
// driver and serial number. It returns false, with status and problem set, for an unknown state or
// when no driver path is set. On true, both outputs are left untouched.
bool CliProgram::prepare(const Parsed& parsed, Settings& settings, FunctionRequest& requests, int* status,
                         QString* problem)
{
    const QHash<QString, QString>& v = parsed.values;
    // A relative driver path is made absolute against the current directory.
    if (v.contains(QStringLiteral("driver")))
        settings.setDllPath(QFileInfo(v.value(QStringLiteral("driver"))).absoluteFilePath());
    if (v.contains(QStringLiteral("serie")))
        settings.setSerialNumber(v.value(QStringLiteral("serie")));
    // The code goes into the settings and also into the request builder as its access code.
    if (v.contains(QStringLiteral("codigo"))) {
        settings.setActivateCode(v.value(QStringLiteral("codigo")));
        requests.setAccessCode(v.value(QStringLiteral("codigo")));
    }
    // Punctuation is dropped: "12.345/67-8" is stored as "12345678".
    if (v.contains(QStringLiteral("cnpj")))
        settings.setCnpj(digitsOnly(v.value(QStringLiteral("cnpj"))));
    if (v.contains(QStringLiteral("cnpj-sh")))
        settings.setCnpjSH(digitsOnly(v.value(QStringLiteral("cnpj-sh"))));
    if (v.contains(QStringLiteral("assinatura")))
        settings.setCnpjSignature(v.value(QStringLiteral("assinatura")).trimmed());
    // 1 picks the first entry of certTypeList and 2 the second; parse has already limited the
    // value to those two.
    if (v.contains(QStringLiteral("tipo-certificado")))
        settings.setCertificateType(
            settings.certTypeList().value(v.value(QStringLiteral("tipo-certificado")).toInt() - 1));
    // Matched trimmed and upper-cased, so " sp " and "SP" are the same. A value ufEntryFor does
    // not know is a usage error.
    if (v.contains(QStringLiteral("uf"))) {
        const QString entry = settings.ufEntryFor(v.value(QStringLiteral("uf")).trimmed().toUpper());
        if (entry.isEmpty()) {
            *problem = QStringLiteral("estado desconhecido: %1").arg(v.value(QStringLiteral("uf")));
            *status = UsageError;
            return false;
        }
        settings.setUfName(entry);
    }
    // Checked after the overrides, so --driver satisfies it even when no driver is stored.
    if (settings.dllPath().isEmpty()) {
        *problem = QStringLiteral("nenhum driver configurado: escolha-o nas configurações do módulo ou use --driver.");
        *status = NotConfigured;
        return false;
    }
    m_call->setDll(settings.dllPath());
    m_call->setSerialNumber(settings.serialNumber());
    return true;
}

// Always leaves a payload. It is either the module's answer or, on a time-out or an interruption,
// a made-up "|"-separated answer whose second field is EEEEE, so FunctionAnswer reads every case
// the same way. Example: with limitMs 30000 the text says 30 s.
void CliProgram::ask(int code, const QString& data, int limitMs, QString* payload)
{
    if (m_call->run(code, data, limitMs)) {
        *payload = m_call->payload();
        return;
    }
    // Given up on, or interrupted: said the way the module control says a time-out.
    *payload = m_call->interrupted() ? QStringLiteral("|EEEEE|Interrompido antes da resposta do módulo")
                                     : QStringLiteral("|EEEEE|Sem resposta do módulo em %1 s").arg(limitMs / 1000);
}

// Runs one FunctionRequest operation. It builds the request from the settings, asks the module,
// prints the answer, and stores what a successful activation or code change leaves behind.
int CliProgram::runFunction(const Parsed& parsed)
{
    Settings settings;
    NetworkConfig network;
    FunctionRequest requests;
    requests.setSettings(&settings);
    requests.setNetwork(&network);
    int status = Success;
    QString problem;
    if (!prepare(parsed, settings, requests, &status, &problem)) {
        err(QStringLiteral("ativador-orvo-cli: %1\n").arg(problem));
        return status;
    }

    // trocar-codigo and "sessao N" have builders of their own; every other operation goes through
    // build with its operation number.
    QVariantMap request;
    if (parsed.operation == FunctionRequest::ChangeCode)
        request = requests.changeCode(parsed.values.value(QStringLiteral("tipo"), QStringLiteral("1")),
                                      parsed.values.value(QStringLiteral("novo-codigo")),
                                      parsed.values.value(QStringLiteral("confirmacao")));
    else if (parsed.operation == FunctionRequest::SessionQuery && parsed.hasSession)
        request = requests.sessionQuery(parsed.session);
    else
        request = requests.build(parsed.operation);

    // A request the settings do not allow carries a refusal instead of a code, and nothing is sent
    // to the module.
    const QString refusal = request.value(QStringLiteral("refusal")).toString();
    if (!refusal.isEmpty()) {
        // In JSON mode the refusal is also printed as an object with the same keys as an answer,
        // so stdout holds JSON in this case too.
        if (parsed.json)
            out(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("funcao"), QString()},
                                                            {QStringLiteral("codigo"), QString()},
                                                            {QStringLiteral("mensagem"), refusal},
                                                            {QStringLiteral("linhas"), QJsonArray()}})
                                      .toJson(QJsonDocument::Indented)));
        err(QStringLiteral("ativador-orvo-cli: %1\n").arg(refusal));
        return NotConfigured;
    }

    QString payload;
    ask(request.value(QStringLiteral("code")).toInt(), request.value(QStringLiteral("data")).toString(), parsed.limitMs,
        &payload);
    const FunctionAnswer answer = FunctionAnswer::from(m_call->function(), payload);
    if (parsed.json)
        out(QString::fromUtf8(QJsonDocument(answer.json()).toJson(QJsonDocument::Indented)));
    else
        out(answer.text());
    // Runs only after the answer is printed, so the notices about stored settings on stderr follow
    // it.
    storeAfterAnswer(answer.function(), answer.returnCode(), *m_call, settings);
    return answer.exitStatus();
}

// Saves settings for two answers only: a successful activation, and a code change after which the
// call holds a new code.
void CliProgram::storeAfterAnswer(const QString& function, const QString& returnCode, const FunctionCall& call,
                                  Settings& settings)
{
    // 04000 is the return code taken here as a successful AtivarSAT. The whole settings object is
    // saved, this command's options included.
    if (function == QLatin1String("AtivarSAT") && returnCode == QLatin1String("04000")) {
        // The module now holds the data it was activated with: later functions must send them.
        settings.setActive(true);
        settings.save();
        err(QStringLiteral("Módulo ativado: as configurações usadas foram salvas.\n"));
    } else if (function == QLatin1String("TrocarCodigoDeAtivacao") && !call.newActivationCode().isEmpty()) {
        // Only the code changes in the stored settings, whatever else this command was given.
        Settings stored;
        // A fresh Settings object, so the one carrying this command's overrides is not saved.
        stored.setActivateCode(call.newActivationCode());
        stored.save();
        err(QStringLiteral("O novo código de ativação foi salvo nas configurações.\n"));
    }
}

// Extracts the module's log. Records arrive in batches while the call runs. They are streamed to
// stdout as lines, or kept in a model for a file or the JSON answer.
int CliProgram::runLog(const Parsed& parsed)
{
    Settings settings;
    FunctionRequest requests;
    requests.setSettings(&settings);
    int status = Success;
    QString problem;
    if (!prepare(parsed, settings, requests, &status, &problem)) {
        err(QStringLiteral("ativador-orvo-cli: %1\n").arg(problem));
        return status;
    }

    const QString file = parsed.values.value(QStringLiteral("saida"));
    // Straight to the standard output as the records come, unless they go to a file or to JSON.
    const bool streaming = file.isEmpty() && !parsed.json;
    // Filled only when not streaming; count is kept in both cases for the summaries.
    LogTableModel rows;
    int count = 0;
    // The lambda captures rows and count by reference. It is disconnected right after ask, while
    // both still exist.
    connect(m_call, &FunctionCall::logRecords, this, [&](const LogRecords& batch) {
        count += batch.size();
        if (!streaming) {
            rows.appendRecords(batch);
            return;
        }
        QString chunk;
        for (const LogRecord& record : batch)
            chunk += savedLine(record);
        out(chunk);
    });

    QString payload;
    // The request data is only the access code the request builder holds.
    ask(FiscalCode::EXTRAIR_LOG, requests.accessCode(), parsed.limitMs, &payload);
    disconnect(m_call, &FunctionCall::logRecords, this, nullptr);
    const FunctionAnswer answer = FunctionAnswer::from(m_call->function(), payload);

    // A failed answer skips the file, and a file that cannot be written turns a success into
    // CannotWrite.
    status = answer.exitStatus();
    QString saved;
    if (!file.isEmpty() && status == FunctionAnswer::Success) {
        // The log page's own writer: the same lines, and an earlier file stays until the new one
        // is whole.
        // A folder gets the file "Salvar Log" would write there, named after the serial number.
        QString path = QFileInfo(file).absoluteFilePath();
        // For a folder, the file name comes from the first record's serial number, or from the
        // stored one when no record came. A path that does not exist yet is taken as a file.
        if (QFileInfo(file).isDir())
            path = QDir(file).absoluteFilePath(
                LogViewController::fileName(rows.count() > 0 ? rows.record(0).serialnumber : settings.serialNumber()));
        QString error;
        if (LogViewController::writeRows(rows, path, &error)) {
            saved = path;
        } else {
            err(QStringLiteral("ativador-orvo-cli: não foi possível gravar o arquivo %1: %2\n").arg(path, error));
            status = CannotWrite;
        }
    }

    // JSON goes out even after a failed answer or write. It holds every record collected, plus the
    // saved path when there is one.
    if (parsed.json) {
        QJsonObject obj{{QStringLiteral("funcao"), answer.function()},
                        {QStringLiteral("codigo"), answer.returnCode()},
                        {QStringLiteral("mensagem"), answer.message()},
                        {QStringLiteral("registros"), recordsJson(rows)}};
        if (!saved.isEmpty())
            obj.insert(QStringLiteral("arquivo"), saved);
        out(QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Indented)));
    } else if (answer.exitStatus() != FunctionAnswer::Success) {
        // The answer's fields say why there is no log.
        err(answer.text());
    } else if (!saved.isEmpty()) {
        out(QStringLiteral("Log salvo em %1 (%2 registros).\n").arg(saved).arg(count));
    } else {
        // Streaming case: stdout holds only the log lines, so the summary of the answer goes to
        // stderr.
        err(QStringLiteral("%1: %2 %3 (%4 registros)\n")
                .arg(answer.function(), answer.returnCode(), answer.message())
                .arg(count));
    }
    return status;
}

// Asks ConsultarSAT and then the operational status, judges the answers, and prints one report in
// Nagios or JSON form. The exit status is the report's state unless the Prometheus file cannot be
// written.
int CliProgram::runHealth(const Parsed& parsed)
{
    Settings settings;
    NetworkConfig network;
    FunctionRequest requests;
    requests.setSettings(&settings);
    requests.setNetwork(&network);
    // Waits 60 s per answer when --tempo-limite is absent.
    const int limitMs = parsed.limitMs > 0 ? parsed.limitMs : kHealthLimitMs;

    HealthReport report;
    int status = Success;
    QString problem;
    // Without a usable configuration nothing is asked, and the report is Unknown with the reason.
    if (!prepare(parsed, settings, requests, &status, &problem)) {
        report = HealthReport::unknown(problem, settings.serialNumber(), QDateTime::currentDateTime());
    } else {
        QString payload;
        // The consult is sent with no data, as the first contact.
        ask(FiscalCode::CONSULTAR_SAT, QString(), limitMs, &payload);
        const FunctionAnswer consult = FunctionAnswer::from(m_call->function(), payload);
        // Built before the status is asked, so a refusal can be reported without a second call to
        // the module.
        const QVariantMap request = requests.build(FunctionRequest::OperationalStatus);
        const QString refusal = request.value(QStringLiteral("refusal")).toString();
        // isStatus is passed as false, because the payload judged is the consult's and not a
        // status answer.
        if (consult.exitStatus() == FunctionAnswer::NoAnswer) {
            // A module that does not answer "Consultar" is not asked for its status: the judging of
            // that answer says what to check.
            report = HealthReport::judged(HealthJudge::judgeAnswer(payload, QDateTime::currentDateTime()),
                                          settings.serialNumber(), consult.returnCode(), false,
                                          QDateTime::currentDateTime());
        } else if (!refusal.isEmpty()) {
            report = HealthReport::unknown(refusal, settings.serialNumber(), QDateTime::currentDateTime());
        } else if (settings.activateCode().isEmpty() && SecretStore::hasUnreadSecrets()) {
            // Asked without its code, the module would answer as if the code were wrong.
            report = HealthReport::unknown(QStringLiteral("o código de ativação está no chaveiro do sistema, que não "
                                                          "pôde ser lido (sem a sessão do usuário ou trancado)"),
                                           settings.serialNumber(), QDateTime::currentDateTime());
        } else {
            // payload is overwritten with the status answer, which is what is judged below.
            ask(request.value(QStringLiteral("code")).toInt(), request.value(QStringLiteral("data")).toString(),
                limitMs, &payload);
            // The module's clock is compared with this computer's at the moment it answered.
            const QDateTime answered = QDateTime::currentDateTime();
            const FunctionAnswer answer = FunctionAnswer::from(m_call->function(), payload);
            const StatusFields fields = StatusFields::fromRows(FiscalModule::maskedStatusRows(payload));
            // The serial number the module reports wins; the stored one is used only when that
            // field is empty.
            const QString serial = fields.value(StatusFields::SerialNumber).trimmed();
            report = HealthReport::judged(HealthJudge::judgeAnswer(payload, answered),
                                          serial.isEmpty() ? settings.serialNumber() : serial, answer.returnCode(),
                                          fields.isStatus(), answered);
        }
    }

    out(parsed.json ? QString::fromUtf8(QJsonDocument(report.json()).toJson(QJsonDocument::Indented))
                    : report.nagiosText());

    const QString file = parsed.values.value(QStringLiteral("prometheus"));
    if (!file.isEmpty()) {
        // node_exporter reads only names ending in ".prom": the half-written file it never sees.
        QSaveFile output(file);
        // QSaveFile writes to a temporary file and renames it on commit, so the previous file
        // stays whole until the new one is complete. Any failed step returns CannotWrite.
        if (!output.open(QIODevice::WriteOnly) || output.write(report.prometheusText().toUtf8()) < 0 ||
            !output.commit()) {
            err(QStringLiteral("ativador-orvo-cli: não foi possível gravar o arquivo %1: %2\n")
                    .arg(QFileInfo(file).absoluteFilePath(), output.errorString()));
            return CannotWrite;
        }
    }
    // The report's state becomes the exit status, with the numbers the help gives for saude.
    return report.state();
}
