/*
 * Turns the process arguments into a Verdict without needing an application object. The parser is
 * given help, version and every option Qt takes for itself, so Qt's options pass without complaint
 * and are left for the application. A parse failure or a stray positional argument ends with
 * status 2 and a message for standard error. Help or version ends with status 0 and text for
 * standard output, and anything else keeps run true.
 */
#include "app/commandline.h"

#include "process/identity.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {
const char* const kProgram = "ativador-orvo";

// The options QGuiApplication and QApplication take for themselves; the application object
// removes them from the arguments it is given.
const char* const kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger", "name",    "title",
    "visual"};
// These are the options Qt takes without a value, declared only so the parser does not call them
// unknown.
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

QString helpText()
{
    return QStringLiteral("Uso: %1 [opções]\n"
                          "\n"
                          "Ativador Orvo: ativação, configuração e consulta de módulos fiscais SAT-CF-e e MF-e.\n"
                          "Sem opções, abre a janela do programa.\n"
                          "\n"
                          "Opções:\n"
                          "  -h, --help     Mostra esta ajuda e sai.\n"
                          "  -v, --version  Mostra a versão do programa e sai.\n"
                          "\n"
                          "Aceita também as opções do Qt, como -platform e -style. Mais em \"man %1\".\n")
        .arg(QLatin1String(kProgram));
}

QString usageError(const QString& what)
{
    return QStringLiteral("%1: %2\nUse \"%1 --help\" para ver as opções.\n").arg(QLatin1String(kProgram), what);
}
} // namespace

CommandLine::Verdict CommandLine::read(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are words after a single dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    // The values of Qt's options are never read here; declaring them only lets parsing succeed.
    for (const char* name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("valor")));
    for (const char* name : kQtFlags)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    Verdict verdict;
    if (!parser.parse(arguments)) {
        verdict.run = false;
        verdict.status = kUsageError;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString name = unknown.first();
            // One letter gets one dash and longer names get two, whatever the user typed: an
            // unknown "-foo" is reported as "--foo" and an unknown "-x" as "-x".
            verdict.error = usageError(QStringLiteral("opção desconhecida: %1%2")
                                           .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        } else {
            // Qt's only other complaint is an option given without its value: "Missing value after '-style'."
            const QString option =
                QRegularExpression(QStringLiteral("'([^']*)'")).match(parser.errorText()).captured(1);
            verdict.error = usageError(QStringLiteral("falta o valor da opção %1").arg(option));
        }
        return verdict;
    }
    // Help is checked first, so "-h -v" prints only the help; both leave the status at 0.
    if (parser.isSet(help)) {
        verdict.run = false;
        verdict.output = helpText();
        return verdict;
    }
    if (parser.isSet(version)) {
        verdict.run = false;
        verdict.output = QStringLiteral("%1 %2 (Qt %3)\n")
                             .arg(Identity::application(), Identity::version(), QString::fromLatin1(qVersion()));
        return verdict;
    }
    // Only the first stray argument is reported, and nothing is printed on standard output.
    if (!parser.positionalArguments().isEmpty()) {
        verdict.run = false;
        verdict.status = kUsageError;
        verdict.error =
            usageError(QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().first()));
    }
    // When nothing asked to stop, this is the default verdict: run true, status 0, no text.
    return verdict;
}
