/*
 * Turns a module answer into advice a technician can follow. parse pulls the return code and
 * message out of either JSON status rows or "|"-separated fields. hintFor chooses the advice in a
 * fixed order: an empty answer means a time-out, code "EEEEE" gets driver advice picked by the
 * message text, a known five-digit code gets its table entry, and otherwise the last three digits
 * choose a generic text. sentenceFor and activated reuse parse for a notification line and for
 * recognising a successful activation.
 */
#include "ui/answeradvice.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Several of these texts are shared: one message backs many codes in the table and the fallbacks
// in hintFor.
const QString kTimeout = QStringLiteral(
    "O módulo não respondeu a tempo. Confira se ele está ligado e com o cabo conectado e se o driver escolhido nas "
    "configurações do módulo é o do fabricante dele; depois tente de novo.");
const QString kBusy = QStringLiteral(
    "O módulo está ocupado com outra operação. Aguarde alguns segundos e tente de novo; se a resposta se repetir por "
    "vários minutos, desligue e religue o módulo.");
const QString kInvalidCode = QStringLiteral(
    "O módulo recusou o código de ativação. Confira o \"Código de Ativação\" nas configurações do módulo e se a "
    "chave \"Módulo Ativado?\" está ligada: desligada, o programa envia um código provisório.");
const QString kNotActivated =
    QStringLiteral("O módulo ainda não foi ativado. Use \"Ativar\" primeiro e tente esta função depois.");
const QString kSefazUnreachable = QStringLiteral(
    "O módulo não conseguiu falar com a SEFAZ. Confira a rede do módulo em \"Configurar Rede\" e o acesso dele à "
    "internet, e tente de novo.");
const QString kActivationRetry = QStringLiteral(
    "Aguarde 2 minutos antes de tentar ativar de novo: a SEFAZ emite o certificado de um módulo no máximo duas vezes "
    "em 30 dias.");
const QString kSession =
    QStringLiteral("O módulo recusou o número de sessão. Tente de novo: cada pedido usa um número novo.");
const QString kUnknown = QStringLiteral(
    "O módulo relatou um erro sem causa conhecida. Tente de novo; se o erro se repetir, desligue e religue o módulo.");
const QString kBlockedByTaxpayer = QStringLiteral(
    "O módulo foi bloqueado pelo contribuinte. Use \"Desbloquear\"; se o bloqueio foi feito no portal da SEFAZ, o "
    "desbloqueio também é feito por lá.");
const QString kBlockedBySefaz = QStringLiteral(
    "O módulo está bloqueado pela SEFAZ. Só a SEFAZ o desbloqueia: o contribuinte deve procurar a SEFAZ do estado.");
const QString kBlockedNoContact = QStringLiteral(
    "O módulo se bloqueou por ficar tempo demais sem falar com a SEFAZ. Ligue-o à internet (veja \"Configurar Rede\") "
    "e use \"Consultar\": ele se desbloqueia ao transmitir.");
const QString kBlockedWrongCode = QStringLiteral(
    "O módulo se bloqueou depois de receber códigos de ativação errados. Use \"Desbloquear\" com o código correto "
    "ou troque o código com o código de emergência.");
const QString kCnpj = QStringLiteral(
    "Confira o \"CNPJ Estabelecimento\" nas configurações do módulo: ele deve ser o do contribuinte que usa o "
    "módulo.");
const QString kSignature = QStringLiteral(
    "Confira o \"Código de Vinculação\" nas configurações do módulo: ele é a assinatura do CNPJ da software house "
    "seguido do CNPJ do estabelecimento, com 344 caracteres.");

// Codes with a meaning of their own in their function's family.
const QHash<QString, QString>& byCode()
{
    // This function-local static is built once, on the first call. The same ending means different
    // things in different families, so the table is keyed by the full code: 06006 and 07003 share
    // advice, while 06002 differs from 06006.
    static const QHash<QString, QString> table{
        {QStringLiteral("04001"), kActivationRetry},
        {QStringLiteral("04002"), kCnpj},
        {QStringLiteral("04003"),
         QStringLiteral("O módulo já estava ativado: a chave \"Módulo Ativado?\" foi ligada e as próximas funções "
                        "enviam o código de ativação das configurações.")},
        {QStringLiteral("04004"),
         QStringLiteral("Este módulo teve o uso cessado e não pode mais ser ativado. Procure o fabricante.")},
        {QStringLiteral("04005"), kSefazUnreachable + QLatin1Char(' ') + kActivationRetry},
        {QStringLiteral("04007"), kActivationRetry},
        {QStringLiteral("04099"), kActivationRetry},
        {QStringLiteral("05002"), kSefazUnreachable},
        {QStringLiteral("06002"), kNotActivated},
        {QStringLiteral("06003"), QStringLiteral("O módulo ainda não foi vinculado. Use \"Vinculação\" primeiro.")},
        {QStringLiteral("06004"), kSignature},
        {QStringLiteral("06006"), kBlockedByTaxpayer},
        {QStringLiteral("06007"), kBlockedBySefaz},
        {QStringLiteral("06008"), kBlockedNoContact},
        {QStringLiteral("06009"), kBlockedWrongCode},
        {QStringLiteral("07003"), kBlockedByTaxpayer},
        {QStringLiteral("07004"), kBlockedBySefaz},
        {QStringLiteral("07005"), kBlockedNoContact},
        {QStringLiteral("07006"), kBlockedWrongCode},
        {QStringLiteral("09002"), kNotActivated},
        {QStringLiteral("11002"), kNotActivated},
        {QStringLiteral("13002"), kSefazUnreachable},
        {QStringLiteral("13003"), kSignature},
        {QStringLiteral("13005"), kSignature},
        {QStringLiteral("13007"), kCnpj},
        {QStringLiteral("16003"), kSefazUnreachable},
        {QStringLiteral("17002"), kBlockedByTaxpayer},
        {QStringLiteral("17003"), kBlockedBySefaz},
        {QStringLiteral("17004"), kSefazUnreachable},
        {QStringLiteral("17006"),
         QStringLiteral("O módulo se bloqueou sozinho (por memória cheia ou tempo sem falar com a SEFAZ, por "
                        "exemplo). Veja a causa em \"Estado Operacional\".")},
        {QStringLiteral("17007"),
         QStringLiteral("O módulo está bloqueado para desativação e não volta a emitir. Procure o fabricante.")},
        {QStringLiteral("18002"),
         QStringLiteral("O código de ativação de emergência está errado. Confira o código de emergência do "
                        "módulo e tente de novo.")},
        {QStringLiteral("19002"), kNotActivated},
    };
    return table;
}

bool isTimeout(const QString& message)
{
    // The prefix test ignores case, so "timeout" and "Timeout ..." match as well.
    return message.startsWith(QLatin1String("TIMEOUT"), Qt::CaseInsensitive);
}

// An answer the program made itself ("EEEEE"): a time-out or the driver that could not answer.
QString driverHint(const QString& message)
{
    // The time-out test runs before the text checks, so a time-out message never reaches the
    // generic driver advice.
    if (isTimeout(message))
        return kTimeout;
    // An unsupported-function message gets no advice at all.
    if (message.contains(QStringLiteral("não suportada")))
        return QString();
    if (message.contains(QLatin1String("chamadas sem resposta")))
        return QStringLiteral("O driver tem chamadas paradas sem resposta. Desligue e religue o módulo e tente de "
                              "novo; se continuar, feche e abra o Ativador Orvo.");
    if (message.contains(QLatin1String("terminou")) || message.contains(QLatin1String("encerrado")) ||
        message.contains(QStringLiteral("não pôde ser iniciado")))
        return QStringLiteral("O driver parou durante a chamada. Tente de novo: ele é iniciado outra vez. Se parar "
                              "de novo, desligue e religue o módulo e confira se o driver é o do fabricante.");
    // Any other "EEEEE" message, an empty one included, points to the choice of driver library.
    return QStringLiteral("O driver do módulo não pôde ser usado. Escolha nas configurações do módulo (botão da "
                          "engrenagem, no alto) a biblioteca do driver fornecida pelo fabricante deste módulo.");
}

} // namespace

AnswerAdvice::AnswerAdvice(QObject* parent) : QObject(parent) {}

AnswerAdvice::Answer AnswerAdvice::parse(const QString& payload)
{
    Answer answer;
    const QString trimmed = payload.trimmed();
    // JSON that does not parse gives an empty array, so both fields stay empty and hintFor treats
    // the answer as having no code.
    if (trimmed.startsWith(QLatin1Char('['))) {
        // The status functions' rows: the code and message under their labels.
        const QJsonArray rows = QJsonDocument::fromJson(trimmed.toUtf8()).array();
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            const QString name = row.value(QLatin1String("name")).toString();
            const QString text = row.value(QLatin1String("value")).toString();
            // Only the first row with each label is used; later duplicates are ignored.
            if (name == QStringLiteral("Código EEEEE") && answer.code.isEmpty())
                answer.code = text;
            else if (name.startsWith(QLatin1String("Mensagem")) && answer.message.isEmpty())
                answer.message = text;
        }
        return answer;
    }
    // The split runs on the untrimmed payload. For "123|08000|SAT em operação", code is "08000"
    // and message is "SAT em operação".
    const QStringList fields = payload.split(QLatin1Char('|'));
    if (fields.size() > 1)
        answer.code = fields.at(1).trimmed();
    if (fields.size() > 2) {
        // Some makers put a four-digit alert code before the message.
        static const QRegularExpression alert(QStringLiteral("^\\d{4}$"));
        // A four-digit third field is skipped only when a fourth field exists.
        // "1|06000|1234|Texto" gives "Texto", but "1|06000|1234" keeps "1234" as the message.
        const bool alertFirst = alert.match(fields.at(2)).hasMatch() && fields.size() > 3;
        answer.message = fields.at(alertFirst ? 3 : 2).trimmed();
    }
    return answer;
}

QString AnswerAdvice::hintFor(const QString& payload)
{
    const Answer answer = parse(payload);
    // A blank payload means nothing came back, which is treated as a time-out. A non-blank payload
    // without a code gets no advice.
    if (answer.code.isEmpty())
        return payload.trimmed().isEmpty() ? kTimeout : QString();
    if (answer.code == QLatin1String("EEEEE"))
        return driverHint(answer.message);
    // A code that is not exactly five digits, such as "ABC" or "0600", gets no advice.
    static const QRegularExpression moduleCode(QStringLiteral("^\\d{5}$"));
    if (!moduleCode.match(answer.code).hasMatch())
        return QString();
    // The table is consulted before the generic endings, so 04001 gets the activation-retry text
    // rather than the invalid-code text.
    const QString known = byCode().value(answer.code);
    if (!known.isEmpty())
        return known;
    // For example, "06098" gives "098", which means busy.
    const QString kind = answer.code.mid(2);
    if (kind == QLatin1String("098"))
        return kBusy;
    if (kind == QLatin1String("097"))
        return kSession;
    if (kind == QLatin1String("099"))
        return kUnknown;
    // The activation's own 001 is the certificate's failure, handled above.
    if (kind == QLatin1String("001"))
        return kInvalidCode;
    return QString();
}

QString AnswerAdvice::sentenceFor(const QString& serialNumber, const QString& payload)
{
    // Surrounding spaces in the serial number are trimmed, and a blank one leaves the label as
    // just "Módulo".
    const QString module = serialNumber.trimmed().isEmpty() ? QStringLiteral("Módulo")
                                                            : QStringLiteral("Módulo %1").arg(serialNumber.trimmed());
    const Answer answer = parse(payload);
    // Both a missing code and a message starting with "TIMEOUT" produce "Módulo X: não respondeu a
    // tempo".
    if (answer.code.isEmpty() || isTimeout(answer.message))
        return QStringLiteral("%1: não respondeu a tempo").arg(module);
    const QString message = answer.message.isEmpty() ? QStringLiteral("sem mensagem") : answer.message;
    return QStringLiteral("%1: %2 (%3)").arg(module, message, answer.code);
}

bool AnswerAdvice::activated(const QString& function, const QString& payload) const
{
    // Only an answer to the activation function can count. Code 04000, and 04003 for an already
    // activated module, both mean the module is active now.
    if (function != QLatin1String("AtivarSAT"))
        return false;
    const QString code = parse(payload).code;
    return code == QLatin1String("04000") || code == QLatin1String("04003");
}
