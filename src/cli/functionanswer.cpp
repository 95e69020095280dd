/*
 * Turns one module answer into the command line's result. The payload is masked, then split into
 * labelled rows by ResultRows. The return code comes from the second row and the message from the
 * third or fourth, and the exit status is derived from them. isSuccess decides for each function,
 * from a table of two-digit families, whether a five-digit code means the work was done. text and
 * json only render the rows that from kept.
 */
#include "cli/functionanswer.h"

#include "fiscal/fiscalmodule.h"
#include "network/networkconfig.h"
#include "ui/resultexport.h"
#include "ui/resultrows.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QVariantMap>

namespace {
// The status functions arrive as display rows, so they take the status masking rather than the
// network-secret masking.
bool isStatus(const QString& function)
{
    return function == QLatin1String("ConsultarStatusOperacional") ||
           function == QLatin1String("ConsultarStatusOperacionalMFE");
}

// Each function's family of return codes: xx000 is its success.
const QHash<QString, QString>& families()
{
    // Keyed by driver function name; a function missing here has no success code, so isSuccess
    // answers false for it. Example: ConsultarSAT's family "08" makes "08000" its success.
    static const QHash<QString, QString> table = {
        {QStringLiteral("AtivarSAT"), QStringLiteral("04")},
        {QStringLiteral("ConsultarSAT"), QStringLiteral("08")},
        {QStringLiteral("TesteFimAFim"), QStringLiteral("09")},
        {QStringLiteral("ConsultarStatusOperacional"), QStringLiteral("10")},
        {QStringLiteral("ConsultarStatusOperacionalMFE"), QStringLiteral("10")},
        {QStringLiteral("ConsultarNumeroSessao"), QStringLiteral("11")},
        {QStringLiteral("ConfigurarInterfaceDeRede"), QStringLiteral("12")},
        {QStringLiteral("ConfigurarInterfaceDeRedeMFE"), QStringLiteral("12")},
        {QStringLiteral("AssociarAssinatura"), QStringLiteral("13")},
        {QStringLiteral("AtualizarSoftwareSAT"), QStringLiteral("14")},
        {QStringLiteral("ExtrairLogs"), QStringLiteral("15")},
        {QStringLiteral("BloquearSAT"), QStringLiteral("16")},
        {QStringLiteral("DesbloquearSAT"), QStringLiteral("17")},
        {QStringLiteral("TrocarCodigoDeAtivacao"), QStringLiteral("18")},
        {QStringLiteral("ConsultarUltimaSessaoFiscal"), QStringLiteral("19")},
    };
    return table;
}
} // namespace

bool FunctionAnswer::isSuccess(const QString& function, const QString& returnCode)
{
    // Anything but exactly five ASCII digits, such as "EEEEE" or an empty code, is never a
    // success.
    static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
    if (!fiveDigits.match(returnCode).hasMatch())
        return false;
    const QString family = families().value(function);
    if (family.isEmpty())
        return false;
    // The two session look-ups answer with the stored answer they found, of whatever family;
    // only their own family says that there was none.
    if (function == QLatin1String("ConsultarNumeroSessao") || function == QLatin1String("ConsultarUltimaSessaoFiscal"))
        return !returnCode.startsWith(family);
    // Every other function succeeds only on its family plus "000". ConsultarNumeroSessao answering
    // "06000" has already returned true above, while answering "11001" returned false.
    if (returnCode == family + QLatin1String("000"))
        return true;
    // Activation with an ICP-Brasil certificate ends with the certificate request made.
    return function == QLatin1String("AtivarSAT") && returnCode == QLatin1String("04006");
}

FunctionAnswer FunctionAnswer::from(const QString& function, const QString& payload)
{
    FunctionAnswer answer;
    answer.m_function = function;
    // The rows are built from the masked text, so text and json only ever see the masked values.
    const QString shown =
        isStatus(function) ? FiscalModule::maskedStatusRows(payload) : NetworkConfig::maskSecrets(payload);
    answer.m_rows = ResultRows().rows(function, shown);

    // Collects each row's "value" in order; the position in this list, not the row's label, picks
    // the code and the message.
    QStringList values;
    values.reserve(answer.m_rows.size());
    for (const QVariant& row : qAsConst(answer.m_rows))
        values.append(row.toMap().value(QStringLiteral("value")).toString());
    // Yields an empty string when there are fewer than two rows, a case that counts as no answer
    // below.
    answer.m_returnCode = values.value(1);
    // Some makers put a four-digit alert code before the message.
    static const QRegularExpression alertCode(QStringLiteral("^[0-9]{4}$"));
    // Example: values ["123", "06000", "1234", "Emitido"] have four entries and a four-digit
    // third, so the message is "Emitido". With only three values the third is the message even
    // when it has four digits.
    const bool alertFirst = values.size() > 3 && alertCode.match(values.value(2)).hasMatch();
    answer.m_message = values.value(alertFirst ? 3 : 2);

    // "EEEEE" or fewer than two rows means NoAnswer whatever the function; otherwise isSuccess
    // splits Success from OtherAnswer.
    if (answer.m_returnCode == QLatin1String("EEEEE") || values.size() < 2)
        answer.m_exitStatus = NoAnswer;
    else
        answer.m_exitStatus = isSuccess(function, answer.m_returnCode) ? Success : OtherAnswer;
    return answer;
}

QString FunctionAnswer::text() const
{
    return ResultExport::text(m_rows);
}

QJsonObject FunctionAnswer::json() const
{
    QJsonArray rows;
    // Each row is reduced to its name and value strings; any other keys in the row maps are
    // dropped from the JSON.
    for (const QVariant& row : qAsConst(m_rows)) {
        const QVariantMap map = row.toMap();
        rows.append(QJsonObject{{QStringLiteral("name"), map.value(QStringLiteral("name")).toString()},
                                {QStringLiteral("value"), map.value(QStringLiteral("value")).toString()}});
    }
    return QJsonObject{{QStringLiteral("funcao"), m_function},
                       {QStringLiteral("codigo"), m_returnCode},
                       {QStringLiteral("mensagem"), m_message},
                       {QStringLiteral("linhas"), rows}};
}
