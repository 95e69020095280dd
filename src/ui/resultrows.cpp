/*
 * Builds the result dialog's rows from a module answer. A status function may answer with a JSON
 * array of ready display rows, which are read as they are. Any other answer is split on "|", and
 * each field is labelled by labelsFor, which picks names1, retFimAFim or names2 from the
 * return-code family and from whether an alert code is present. answer gathers everything into one
 * map: the rows, their shortened copies for display, a health verdict for status functions, and
 * the CF-e summary for functions whose answer may hold a sale. message gives a plain text the same
 * shape.
 */
#include "ui/resultrows.h"

#include "connectivity/ntptest.h"
#include "fiscal/cfesummary.h"
#include "fiscal/statusrender.h"
#include "health/healthjudge.h"
#include "ui/uilog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace {
// Functions whose stored or delivered answer may be a sale, a cancellation or an end-to-end test
// (a session query answers with the stored answer of whatever the session was).
bool answersWithASale(const QString& function)
{
    // The session queries are here because they answer with whatever the stored session answered,
    // which may be a sale.
    return function == QLatin1String("AssociarAssinatura") ||
           function == QLatin1String("ConsultarUltimaSessaoFiscal") || function == QLatin1String("TesteFimAFim") ||
           function == QLatin1String("ConsultarNumeroSessao");
}

QVariantMap row(const QString& name, const QString& value)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
}

// A field beyond the labels gets an empty label, which labels.value returns, and is then shown as
// its value alone; an empty payload still splits into one empty field and so gives one row.
QVariantList fieldRows(const QStringList& labels, const QString& payload)
{
    const QStringList fields = payload.split(QLatin1Char('|'));
    QVariantList rows;
    rows.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i)
        rows.append(row(labels.value(i), fields.at(i)));
    return rows;
}
} // namespace

ResultRows::ResultRows(QObject* parent) : QObject(parent) {}

bool ResultRows::isStatusFunction(const QString& function)
{
    return function == QLatin1String("ConsultarStatusOperacional") ||
           function == QLatin1String("ConsultarStatusOperacionalMFE");
}

QVariantMap ResultRows::verdict(const QString& function, const QString& payload) const
{
    if (!isStatusFunction(function))
        return QVariantMap();
    // The verdict is judged from the raw answer against this computer's clock and the NTP offset;
    // answer judges the fields it has already read instead.
    return HealthJudge::judgeAnswer(payload, QDateTime::currentDateTime(), NtpTest::latestClockOffset()).toVariant();
}

QVariantMap ResultRows::endToEnd(const QString& function, const QString& payload) const
{
    if (!answersWithASale(function))
        return QVariantMap();
    // The CF-e sits under its label, wherever the answer's shape put it.
    const int field = labelsFor(function, payload).indexOf(QStringLiteral("Arquivo CFe Base64"));
    if (field < 0)
        return QVariantMap();
    const CfeSummary summary = CfeSummary::fromBase64(payload.section(QLatin1Char('|'), field, field));
    // A CF-e that cannot be decoded gives no summary rather than a partial one.
    if (!summary.isValid())
        return QVariantMap();
    return {{QStringLiteral("rows"), summary.rows()}, {QStringLiteral("xml"), summary.indentedXml()}};
}

QVariantList ResultRows::verdictRows(const QVariantMap& verdict)
{
    // Without findings no rows come back at all, not even the summary row.
    const QVariantList findings = verdict.value(QStringLiteral("findings")).toList();
    if (findings.isEmpty())
        return QVariantList();
    QVariantList rows;
    // The summary row reads "summary (overallName)".
    rows.append(row(QStringLiteral("Saúde do módulo"),
                    QStringLiteral("%1 (%2)").arg(verdict.value(QStringLiteral("summary")).toString(),
                                                  verdict.value(QStringLiteral("overallName")).toString())));
    for (const QVariant& item : findings) {
        const QVariantMap finding = item.toMap();
        // Each finding becomes "levelName: figure", followed by ". advice" when there is advice,
        // under its area's name.
        QString value = QStringLiteral("%1: %2").arg(finding.value(QStringLiteral("levelName")).toString(),
                                                     finding.value(QStringLiteral("figure")).toString());
        const QString advice = finding.value(QStringLiteral("advice")).toString();
        if (!advice.isEmpty())
            value += QStringLiteral(". ") + advice;
        rows.append(row(finding.value(QStringLiteral("areaName")).toString(), value));
    }
    return rows;
}

QStringList ResultRows::names1()
{
    // Twelve labels; index 2 is already the alert code, so labelsFor returns this list without
    // inserting one.
    static const QStringList labels = {
        QStringLiteral("Numero sessão"),
        QStringLiteral("Código EEEEE"),
        QStringLiteral("Código CCCC"),
        QStringLiteral("Mensagem"),
        QStringLiteral("Código de referência"),
        QStringLiteral("Mensagem da Sefaz"),
        QStringLiteral("Arquivo Base64"),
        QStringLiteral("Data/Hora"),
        QStringLiteral("CFe"),
        QStringLiteral("Total"),
        QStringLiteral("CNPJ SWH"),
        QStringLiteral("Assinatura AC"),
    };
    return labels;
}

QStringList ResultRows::retFimAFim()
{
    // Nine labels.
    static const QStringList labels = {
        QStringLiteral("Numero sessão"),     QStringLiteral("Código EEEEE"),
        QStringLiteral("Mensagem"),          QStringLiteral("Código de referência"),
        QStringLiteral("Mensagem da Sefaz"), QStringLiteral("Arquivo CFe Base64"),
        QStringLiteral("Data/Hora"),         QStringLiteral("Número Cupom Fiscal"),
        QStringLiteral("Chave Consulta"),
    };
    return labels;
}

QStringList ResultRows::names2()
{
    // The status fields carry the labels of the status display; only the session's is shorter.
    static const QStringList labels = [] {
        // The session label plus statusFieldLabel for positions 1 to 57 makes 58 labels.
        QStringList list = {QStringLiteral("Numero sessão")};
        for (int position = 1; position < 58; ++position)
            list.append(statusFieldLabel(position));
        return list;
    }();
    return labels;
}

QStringList ResultRows::labelsFor(const QString& function, const QString& payload)
{
    // The labels follow the answer's shape: an alert code in field 2 (sales and cancellations
    // always, some makers' busy and error answers of any function) moves the fields after it
    // one place on.
    const QStringList head = payload.left(4096).split(QLatin1Char('|'));
    // Whether an alert code is present is decided from fields 2 and 3 alone.
    const bool alertCode = answerHasAlertCode(head.value(2), head.value(3));
    QStringList labels = names2();
    if (answersWithASale(function)) {
        // The return code's family says what kind of answer came back.
        const QString family = head.value(1).left(2);
        // A sale or cancellation with an alert code takes names1 whole, since names1 already holds
        // the alert code's place.
        if ((family == QLatin1String("06") || family == QLatin1String("07")) && alertCode)
            return names1();
        if (family == QLatin1String("09"))
            labels = retFimAFim();
    }
    // Inserting at index 2 moves every later label one place on, matching the shifted fields; this
    // also applies after retFimAFim.
    if (alertCode)
        labels.insert(2, alertCodeLabel());
    return labels;
}

bool ResultRows::statusRows(const QString& payload, QJsonArray* rows)
{
    QJsonParseError error{};
    // A payload that does not parse, or that parses to something other than an array, makes the
    // caller fall back to labelled fields.
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (!document.isArray()) {
        // Never lose an answer: one that is not display rows is shown field by field.
        qCDebug(lcUi) << Q_FUNC_INFO << "status answer is not display rows:" << error.errorString();
        return false;
    }
    *rows = document.array();
    return true;
}

QVariantList ResultRows::rowsOf(const QJsonArray& array)
{
    QVariantList rows;
    rows.reserve(array.size());
    for (const QJsonValue& value : array) {
        // A non-object entry yields an empty object, so its row has an empty name and an empty
        // value.
        const QJsonObject object = value.toObject();
        rows.append(
            row(object.value(QStringLiteral("name")).toString(), object.value(QStringLiteral("value")).toString()));
    }
    return rows;
}

QVariantList ResultRows::fieldRowsOf(const QString& function, const QString& payload)
{
    QVariantList rows = fieldRows(labelsFor(function, payload), payload);
    // A call past its time limit says why after the three fields of the time-out.
    if (rows.size() == 4 && payload.section(QLatin1Char('|'), 1, 2) == QLatin1String("EEEEE|TIMEOUT"))
        rows[3] = row(QStringLiteral("Motivo"), payload.section(QLatin1Char('|'), 3));
    return rows;
}

QVariantList ResultRows::rows(const QString& function, const QString& payload) const
{
    QJsonArray array;
    // A status answer that is not display rows is still shown, field by field, like any other
    // answer.
    if (isStatusFunction(function) && statusRows(payload, &array))
        return rowsOf(array);
    return fieldRowsOf(function, payload);
}

QVariantMap ResultRows::answer(const QString& function, const QString& payload) const
{
    QVariantList rows;
    QVariantMap verdict;
    if (isStatusFunction(function)) {
        // The rows are read once, for the dialog and for the judging alike.
        QJsonArray array;
        const bool shaped = statusRows(payload, &array);
        rows = shaped ? rowsOf(array) : fieldRowsOf(function, payload);
        // The status fields come from the same parse as the rows: from the JSON array when it was
        // one, otherwise from the raw answer.
        const StatusFields fields = shaped ? StatusFields::fromRows(array) : StatusFields::fromAnswer(payload);
        verdict = HealthJudge::judge(fields, QDateTime::currentDateTime(), NtpTest::latestClockOffset()).toVariant();
    } else {
        rows = fieldRowsOf(function, payload);
    }
    // endToEnd is called for every function and returns an empty map unless the answer can hold a
    // sale and decodes.
    return {{QStringLiteral("rows"), rows},
            {QStringLiteral("shown"), shownRows(rows)},
            {QStringLiteral("verdict"), verdict},
            {QStringLiteral("cfe"), endToEnd(function, payload)}};
}

QVariantMap ResultRows::message(const QString& text) const
{
    const QVariantList rows{row(QStringLiteral("Mensagem"), text)};
    return {{QStringLiteral("rows"), rows},
            {QStringLiteral("shown"), shownRows(rows)},
            {QStringLiteral("verdict"), QVariantMap()},
            {QStringLiteral("cfe"), QVariantMap()}};
}

QVariantList ResultRows::shownRows(const QVariantList& rows)
{
    QVariantList shown;
    shown.reserve(rows.size());
    for (const QVariant& item : rows) {
        QVariantMap r = item.toMap();
        const QString value = r.value(QStringLiteral("value")).toString();
        // The cut works on a copy of the row, so `rows` keeps the full value; for example a
        // 10000-character value shows its first 4000 characters and "mais 6000 caracteres".
        if (value.size() > kMaxShownChars)
            r.insert(QStringLiteral("value"),
                     value.left(kMaxShownChars) +
                         QStringLiteral(" … (mais %1 caracteres: use Copiar ou Salvar para o texto inteiro)")
                             .arg(value.size() - kMaxShownChars));
        shown.append(r);
    }
    return shown;
}
