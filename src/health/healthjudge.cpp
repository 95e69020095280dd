/*
 * Turns a parsed status answer into a HealthVerdict of findings, in words for the technician.
 * judge first checks that the fields form a status answer; if not, only judgeResponse runs and
 * explains the return code. Otherwise a fixed sequence of judges each read their own fields and
 * return without a finding when those are absent. They append findings through add and store the
 * numbers they measured in verdict.figures, taking most levels from HealthThresholds. If no judge
 * added anything, one finding reports the field count. judgeAnswer chooses the parser for raw
 * answers or JSON rows, and spanText and bytesText format times and sizes for the texts.
 */
#include "health/healthjudge.h"

#include "health/healththresholds.h"

#include <QLocale>
#include <QtMath>

#include <cmath>

namespace {
using Level = HealthLevel::Level;
using Figures = HealthVerdict::Figures;

// Built on first use and shared by percentText and bytesText, so numbers use the Brazilian comma
// as decimal separator.
const QLocale& brazil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// The sign is dropped so past and future spans read alike: -3 and 3 both give "3 dias", and ±1
// gives the singular.
QString dayCount(qint64 days)
{
    return days == 1 || days == -1 ? QStringLiteral("1 dia") : QStringLiteral("%1 dias").arg(std::llabs(days));
}

// Below ten percent one decimal is kept: 0.0734 gives "7,3 %", while 0.42 gives "42 %".
QString percentText(double fraction)
{
    return brazil().toString(fraction * 100.0, 'f', fraction * 100.0 < 10.0 ? 1 : 0) + QStringLiteral(" %");
}

// Every judge appends through here, so the findings keep the order in which judge calls the
// judges.
void add(HealthVerdict& verdict, HealthFinding::Area area, Level level, const QString& figure,
         const QString& advice = QString())
{
    verdict.findings.append(HealthFinding(area, level, figure, advice));
}

// When the module did not answer with its status, the one finding is the answer itself.
void judgeResponse(const StatusFields& status, HealthVerdict& verdict)
{
    const QString code = status.value(StatusFields::ReturnCode);
    const QString message = status.value(StatusFields::Message);
    // No fields at all, or no return code, means the module gave no usable answer.
    if (status.isEmpty() || code.isEmpty()) {
        add(verdict, HealthFinding::Response, HealthLevel::Critical, QStringLiteral("sem resposta do módulo"),
            QStringLiteral("Confira o cabo USB e a alimentação do módulo e o driver escolhido nas configurações; "
                           "depois repita."));
        return;
    }
    const QString figure =
        message.isEmpty() ? QStringLiteral("código %1").arg(code) : QStringLiteral("código %1: %2").arg(code, message);
    // Matched as the whole code and checked before the suffix tests below.
    if (code == QLatin1String("EEEEE")) {
        add(verdict, HealthFinding::Response, HealthLevel::Critical, figure,
            QStringLiteral("O módulo não respondeu: confira o cabo USB, a alimentação e o driver; depois repita."));
    } else if (code.endsWith(QLatin1String("098"))) {
        add(verdict, HealthFinding::Response, HealthLevel::Attention, figure,
            QStringLiteral("O módulo está ocupado com outra operação: aguarde um pouco e repita. Se continuar, "
                           "desligue e ligue o módulo."));
    } else if (code.endsWith(QLatin1String("001"))) {
        add(verdict, HealthFinding::Response, HealthLevel::Critical, figure,
            QStringLiteral("Confira o código de ativação e a opção \"Módulo Ativado?\" nas configurações."));
    } else {
        add(verdict, HealthFinding::Response, HealthLevel::Critical, figure,
            QStringLiteral("Sem o estado operacional não há como avaliar o módulo: resolva o que a mensagem "
                           "diz e repita."));
    }
}

// An absent expiry field gives no finding. A present but unparsable one gives Attention. Otherwise
// days counts from today to the expiry and is negative once it has passed, so two days after
// expiry the figure reads "vencido há 2 dias".
void judgeCertificate(const StatusFields& status, const QDate& today, HealthVerdict& verdict)
{
    if (!status.has(StatusFields::CertificateExpiry))
        return;
    const QDate expiry = StatusFields::date(status.value(StatusFields::CertificateExpiry));
    if (!expiry.isValid()) {
        add(verdict, HealthFinding::Certificate, HealthLevel::Attention, QStringLiteral("sem data de vencimento"),
            QStringLiteral("O módulo não informa certificado instalado: se já foi ativado, procure o fabricante."));
        return;
    }
    // Stored in the figures before the level is chosen, whatever that level turns out to be.
    const qint64 days = today.daysTo(expiry);
    verdict.figures.certificateDaysLeft = int(days);
    // The expired branch below also takes its level from the threshold table rather than fixing
    // one.
    const Level level = HealthThresholds::levelOf(HealthThresholds::CertificateDaysLeft, double(days));
    const QString date = expiry.toString(QStringLiteral("dd/MM/yyyy"));
    if (days < 0) {
        add(verdict, HealthFinding::Certificate, level, QStringLiteral("vencido há %1 (%2)").arg(dayCount(days), date),
            QStringLiteral("Com o certificado vencido o módulo não emite CF-e: renove o certificado (nova "
                           "ativação ou pelo fabricante) já."));
    } else if (level != HealthLevel::Ok) {
        add(verdict, HealthFinding::Certificate, level,
            days == 0 ? QStringLiteral("vence hoje (%1)").arg(date)
                      : QStringLiteral("vence em %1 (%2)").arg(dayCount(days), date),
            QStringLiteral("Renove o certificado antes do vencimento: depois dele o módulo não emite CF-e, e a "
                           "SEFAZ emite no máximo dois certificados a cada 30 dias."));
    } else {
        add(verdict, HealthFinding::Certificate, level, QStringLiteral("válido até %1 (%2)").arg(date, dayCount(days)));
    }
}

// Memory needs a positive total as well as both readings, so a zero total never reaches the
// division. For example, 6 GB used of 8 GB gives a fraction of 0.75 and the figure "75 % usada (6
// GB de 8 GB)".
void judgeMemory(const StatusFields& status, HealthVerdict& verdict)
{
    if (!status.has(StatusFields::MemoryUsed))
        return;
    const QString totalText = status.value(StatusFields::MemoryTotal);
    const QString usedText = status.value(StatusFields::MemoryUsed);
    const std::optional<double> total = StatusFields::bytes(totalText);
    const std::optional<double> used = StatusFields::bytes(usedText);
    if (!total || !used || *total <= 0) {
        add(verdict, HealthFinding::Memory, HealthLevel::Attention,
            QStringLiteral("não foi possível ler (usada \"%1\" de \"%2\")").arg(usedText, totalText),
            QStringLiteral("Confira as linhas \"Memória total\" e \"Memória usada\" abaixo."));
        return;
    }
    // The level is judged on the percentage, while the figures keep the fraction.
    const double fraction = *used / *total;
    verdict.figures.memoryUsedFraction = fraction;
    const Level level = HealthThresholds::levelOf(HealthThresholds::MemoryUsedPercent, fraction * 100.0);
    const QString figure =
        QStringLiteral("%1 usada (%2 de %3)")
            .arg(percentText(fraction), HealthJudge::bytesText(*used), HealthJudge::bytesText(*total));
    QString advice;
    if (level == HealthLevel::Critical)
        advice = QStringLiteral("No limite em que o módulo se bloqueia (95 %): restabeleça a comunicação com a "
                                "SEFAZ para transmitir os CF-e guardados; se a memória não baixar, procure o "
                                "fabricante.");
    else if (level == HealthLevel::Attention)
        advice = QStringLiteral("A memória se aproxima do limite de 95 %, em que o módulo se bloqueia: confira se "
                                "os CF-e estão sendo transmitidos à SEFAZ.");
    add(verdict, HealthFinding::Memory, level, figure, advice);
}

// Days since a date-time the module reports; the area says which.
void judgeSince(const StatusFields& status, int field, HealthFinding::Area area, HealthThresholds::Measure measure,
                const QDateTime& now, HealthVerdict& verdict)
{
    // An empty or unparsable date has two meanings. For communication it always gives Attention.
    // For transmission it gives Attention only when the last issued CF-e number has some digit
    // other than '0'; an all-zero or empty number means nothing was issued, so the finding is Ok.
    if (!status.has(field))
        return;
    const QDateTime when = StatusFields::dateTime(status.value(field));
    const bool communication = area == HealthFinding::Communication;
    if (!when.isValid()) {
        if (communication) {
            add(verdict, area, HealthLevel::Attention, QStringLiteral("nenhuma registrada"),
                QStringLiteral("O módulo nunca se comunicou com a SEFAZ: se já está ativado, confira a rede dele "
                               "(cabo, roteador, acesso à internet)."));
        } else {
            const QString issued = status.value(StatusFields::LastCfeIssued);
            const bool anyIssued = !issued.isEmpty() && issued.count(QLatin1Char('0')) != issued.size();
            add(verdict, area, anyIssued ? HealthLevel::Attention : HealthLevel::Ok,
                QStringLiteral("nenhuma registrada"),
                anyIssued ? QStringLiteral("Há CF-e emitidos e nenhuma transmissão: confira a comunicação com a "
                                           "SEFAZ.")
                          : QString());
        }
        return;
    }
    // Negative when the date lies after now. Only a gap wider than the clock's attention tolerance
    // counts as future; smaller negative gaps come from clock drift and are clamped to zero days
    // below.
    const qint64 seconds = when.secsTo(now);
    const QString date = when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    const HealthThresholds::Limit clock = HealthThresholds::limit(HealthThresholds::ClockOffsetSeconds);
    if (seconds < -qint64(clock.attention)) {
        add(verdict, area, HealthLevel::Attention, QStringLiteral("no futuro (%1)").arg(date),
            QStringLiteral("A data está à frente deste computador: confira o relógio do módulo e o deste "
                           "computador."));
        return;
    }
    // The level uses fractional days, but the text uses whole days: 3 days and 5 hours is 3.21
    // days and reads "há 3 dias", and 10 hours reads "hoje".
    const double days = qMax<qint64>(0, seconds) / 86400.0;
    if (communication)
        verdict.figures.daysSinceCommunication = days;
    else
        verdict.figures.daysSinceTransmission = days;
    const Level level = HealthThresholds::levelOf(measure, days);
    const qint64 wholeDays = qint64(std::floor(days));
    const QString figure = wholeDays == 0 ? QStringLiteral("hoje (%1)").arg(date)
                                          : QStringLiteral("há %1 (%2)").arg(dayCount(wholeDays), date);
    QString advice;
    if (communication && level == HealthLevel::Critical)
        advice = QStringLiteral("O módulo se bloqueia depois de um período sem falar com a SEFAZ (10 a 15 dias "
                                "em produção): confira cabo, roteador e acesso à internet do módulo e repita o "
                                "Estado Operacional.");
    else if (communication && level == HealthLevel::Attention)
        advice = QStringLiteral("Confira a rede do módulo (cabo, roteador, acesso à internet) antes que ele se "
                                "bloqueie por falta de comunicação.");
    else if (level != HealthLevel::Ok)
        advice = QStringLiteral("Se a loja vendeu nesse período, os CF-e não estão chegando à SEFAZ: confira a "
                                "comunicação do módulo.");
    add(verdict, area, level, figure, advice);
}

// Here offset means module time minus computer time, positive when the module is ahead. Under 60 s
// either way the figure says the clocks agree, though the level still comes from the thresholds.
void judgeClock(const StatusFields& status, const QDateTime& now, std::optional<qint64> ntpOffset,
                HealthVerdict& verdict)
{
    if (!status.has(StatusFields::CurrentTime))
        return;
    const QDateTime module = StatusFields::dateTime(status.value(StatusFields::CurrentTime));
    if (!module.isValid()) {
        add(verdict, HealthFinding::Clock, HealthLevel::Attention, QStringLiteral("hora do módulo ilegível"),
            QStringLiteral("Confira a linha \"Data hora atual\" abaixo."));
        return;
    }
    const qint64 offset = now.secsTo(module);
    verdict.figures.clockOffsetSeconds = offset;
    const double tolerance = HealthThresholds::limit(HealthThresholds::ClockOffsetSeconds).attention;
    const QString side = offset >= 0 ? QStringLiteral("adiantado") : QStringLiteral("atrasado");
    QString figure = std::llabs(offset) < 60 ? QStringLiteral("módulo e computador acertados")
                                             : QStringLiteral("módulo %1 %2 em relação a este computador")
                                                   .arg(HealthJudge::spanText(std::llabs(offset)), side);
    Level level = HealthThresholds::levelOf(HealthThresholds::ClockOffsetSeconds, double(std::llabs(offset)));
    QString advice;
    // ntpOffset is the NTP time minus the computer time, negative when the computer is ahead. So
    // moduleError is the module's own error. For example, a module 120 s ahead of a computer that
    // is 100 s behind is only 20 s wrong.
    if (ntpOffset) {
        const qint64 moduleError = offset - *ntpOffset;
        verdict.figures.clockErrorSeconds = moduleError;
        const bool moduleWrong = double(std::llabs(moduleError)) > tolerance;
        const bool computerWrong = double(std::llabs(*ntpOffset)) > tolerance;
        // The level is the worse of the raw offset and the module's own error, so a wrong computer
        // clock still raises it even when the module is right.
        level = HealthLevel::worst(
            level, HealthThresholds::levelOf(HealthThresholds::ClockOffsetSeconds, double(std::llabs(moduleError))));
        if (moduleWrong && computerWrong)
            advice = QStringLiteral("Segundo o servidor NTP, os dois relógios estão errados: o do módulo %1 %2 e o "
                                    "deste computador %3 %4. Acerte o do computador; o do módulo se acerta ao "
                                    "falar com a SEFAZ.")
                         .arg(HealthJudge::spanText(std::llabs(moduleError)),
                              moduleError >= 0 ? QStringLiteral("adiantado") : QStringLiteral("atrasado"),
                              HealthJudge::spanText(std::llabs(*ntpOffset)),
                              *ntpOffset < 0 ? QStringLiteral("adiantado") : QStringLiteral("atrasado"));
        else if (moduleWrong)
            advice = QStringLiteral("Segundo o servidor NTP, o relógio errado é o do módulo (%1 %2): ele se acerta "
                                    "ao falar com a SEFAZ; confira a comunicação dele.")
                         .arg(HealthJudge::spanText(std::llabs(moduleError)),
                              moduleError >= 0 ? QStringLiteral("adiantado") : QStringLiteral("atrasado"));
        else if (computerWrong)
            advice = QStringLiteral("Segundo o servidor NTP, o relógio errado é o deste computador (%1 %2); o do "
                                    "módulo está certo. Acerte a hora do computador.")
                         .arg(HealthJudge::spanText(std::llabs(*ntpOffset)),
                              *ntpOffset < 0 ? QStringLiteral("adiantado") : QStringLiteral("atrasado"));
    } else if (level != HealthLevel::Ok) {
        advice = QStringLiteral("Sem a hora do servidor NTP não dá para saber qual relógio está errado: confira "
                                "a hora deste computador; o do módulo se acerta ao falar com a SEFAZ.");
    }
    add(verdict, HealthFinding::Clock, level, figure, advice);
}

// The block state as a number, from the number most units send or the words some send.
std::optional<int> blockState(const QString& value)
{
    // Numbers come first and are returned even outside 0 to 4. The words are then tested in this
    // order, so a text containing both DESATIV and SEFAZ yields 4.
    const QString text = value.trimmed().toUpper();
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok)
        return number;
    if (text.isEmpty())
        return std::nullopt;
    if (text.contains(QStringLiteral("DESBLOQ")))
        return 0;
    if (text.contains(QStringLiteral("DESATIV")))
        return 4;
    if (text.contains(QStringLiteral("SEFAZ")))
        return 1;
    if (text.contains(QStringLiteral("CONTRIBUINTE")))
        return 2;
    if (text.contains(QStringLiteral("AUT")))
        return 3;
    return std::nullopt;
}

// A state that was read is recorded in the figures even when no case below knows it: "7" is stored
// as 7 and lands in the default case.
void judgeBlock(const StatusFields& status, HealthVerdict& verdict)
{
    if (!status.has(StatusFields::OperationState))
        return;
    const QString value = status.value(StatusFields::OperationState);
    const std::optional<int> state = blockState(value);
    if (state)
        verdict.figures.blockState = *state;
    // Unreadable or empty text maps to -1, which only the default case takes.
    switch (state.value_or(-1)) {
    case 0:
        add(verdict, HealthFinding::Block, HealthLevel::Ok, QStringLiteral("desbloqueado"));
        return;
    case 1:
        add(verdict, HealthFinding::Block, HealthLevel::Critical, QStringLiteral("bloqueado pela SEFAZ"),
            QStringLiteral("O módulo não emite CF-e: o contribuinte precisa regularizar a situação com a SEFAZ, "
                           "que faz o desbloqueio."));
        return;
    case 2:
        add(verdict, HealthFinding::Block, HealthLevel::Critical, QStringLiteral("bloqueado pelo contribuinte"),
            QStringLiteral("O módulo não emite CF-e: use \"Desbloquear\" se o bloqueio não é mais desejado."));
        return;
    case 3:
        add(verdict, HealthFinding::Block, HealthLevel::Critical, QStringLiteral("bloqueio autônomo"),
            QStringLiteral("O próprio módulo se bloqueou (memória cheia ou tempo demais sem falar com a SEFAZ): "
                           "restabeleça a comunicação para que ele transmita os CF-e e se desbloqueie."));
        return;
    case 4:
        add(verdict, HealthFinding::Block, HealthLevel::Critical, QStringLiteral("bloqueado para desativação"),
            QStringLiteral("O módulo está sendo desativado: procure o fabricante ou a SEFAZ."));
        return;
    default:
        add(verdict, HealthFinding::Block, HealthLevel::Attention,
            QStringLiteral("estado não reconhecido (\"%1\")").arg(value),
            QStringLiteral("Confira a linha \"Estado de operação do SAT\" abaixo."));
    }
}

// Only the exact trimmed codes 1, 2 and 0 are known; anything else is shown quoted under
// Attention.
void judgeEnvironment(const StatusFields& status, HealthVerdict& verdict)
{
    if (!status.has(StatusFields::Environment))
        return;
    const QString value = status.value(StatusFields::Environment).trimmed();
    if (value == QLatin1String("1"))
        add(verdict, HealthFinding::Environment, HealthLevel::Ok, QStringLiteral("produção"));
    else if (value == QLatin1String("2"))
        add(verdict, HealthFinding::Environment, HealthLevel::Attention, QStringLiteral("testes"),
            QStringLiteral("CF-e emitidos em testes não têm valor fiscal: uma loja que já vende precisa do módulo "
                           "em produção."));
    else if (value == QLatin1String("0"))
        add(verdict, HealthFinding::Environment, HealthLevel::Critical, QStringLiteral("não ativado"),
            QStringLiteral("O módulo não emite CF-e antes de ativado: use \"Ativar\"."));
    else
        add(verdict, HealthFinding::Environment, HealthLevel::Attention,
            QStringLiteral("não reconhecido (\"%1\")").arg(value));
}

// An absent or blank field gives no finding. Only an exact CONECTADO in any case is Ok, so
// "DESCONECTADO" falls to Attention and, because it contains DESC, reads "não conectado".
void judgeNetwork(const StatusFields& status, HealthVerdict& verdict)
{
    const QString value = status.value(StatusFields::NetworkStatus).trimmed();
    if (value.isEmpty())
        return;
    const QString upper = value.toUpper();
    if (upper == QLatin1String("CONECTADO"))
        add(verdict, HealthFinding::Network, HealthLevel::Ok, QStringLiteral("conectado"));
    else
        add(verdict, HealthFinding::Network, HealthLevel::Attention,
            upper.contains(QStringLiteral("NAO")) || upper.contains(QStringLiteral("NÃO")) ||
                    upper.contains(QStringLiteral("DESC"))
                ? QStringLiteral("não conectado")
                : QStringLiteral("\"%1\"").arg(value),
            QStringLiteral("Sem rede o módulo guarda os CF-e e se bloqueia depois de alguns dias: confira o cabo, "
                           "o roteador e a configuração de rede (\"Configurar Rede\")."));
}

// The MF-e field takes precedence, and the SAT word is read only when that field is blank; with
// neither there is no finding.
void judgeBattery(const StatusFields& status, HealthVerdict& verdict)
{
    // The MF-e writes a code of its own; the SAT a word.
    const QString mfe = status.value(StatusFields::MfeBattery).trimmed();
    const QString sat = status.value(StatusFields::Battery).trimmed().toUpper();
    QString figure;
    Level level = HealthLevel::Ok;
    QString advice;
    const QString replace = QStringLiteral("Sem bateria o relógio do módulo se perde quando falta energia: procure "
                                           "o fabricante para a troca.");
    if (!mfe.isEmpty()) {
        if (mfe == QLatin1String("3") || mfe == QLatin1String("2")) {
            figure = mfe == QLatin1String("3") ? QStringLiteral("alta") : QStringLiteral("média");
        } else if (mfe == QLatin1String("1")) {
            figure = QStringLiteral("baixa");
            level = HealthLevel::Attention;
            advice = replace;
        } else if (mfe == QLatin1String("0")) {
            figure = QStringLiteral("removida ou em falha");
            level = HealthLevel::Attention;
            advice = replace;
        } else {
            figure = QStringLiteral("\"%1\"").arg(mfe);
            level = HealthLevel::Attention;
        }
    } else if (!sat.isEmpty()) {
        // Any word starting with M counts as medium, covering both spellings with and without the
        // accent.
        if (sat == QLatin1String("ALTO") || sat.startsWith(QLatin1String("M"))) {
            figure = sat == QLatin1String("ALTO") ? QStringLiteral("alta") : QStringLiteral("média");
        } else if (sat == QLatin1String("BAIXO")) {
            figure = QStringLiteral("baixa");
            level = HealthLevel::Attention;
            advice = replace;
        } else {
            // An unknown word is quoted in its original case, not in the upper case used for
            // comparing.
            figure = QStringLiteral("\"%1\"").arg(status.value(StatusFields::Battery).trimmed());
            level = HealthLevel::Attention;
        }
    } else {
        return;
    }
    add(verdict, HealthFinding::Battery, level, figure, advice);
}

// Codes 1 and 3 are Ok and code 2 is Attention. Any other value is Attention, and 0 is shown as a
// reading error.
void judgePower(const StatusFields& status, HealthVerdict& verdict)
{
    const QString value = status.value(StatusFields::Power).trimmed();
    if (value.isEmpty())
        return;
    if (value == QLatin1String("1"))
        add(verdict, HealthFinding::Power, HealthLevel::Ok, QStringLiteral("fonte"));
    else if (value == QLatin1String("3"))
        add(verdict, HealthFinding::Power, HealthLevel::Ok, QStringLiteral("USB"));
    else if (value == QLatin1String("2"))
        add(verdict, HealthFinding::Power, HealthLevel::Attention, QStringLiteral("bateria"),
            QStringLiteral("O módulo está funcionando na bateria: confira a fonte e a tomada."));
    else
        add(verdict, HealthFinding::Power, HealthLevel::Attention,
            value == QLatin1String("0") ? QStringLiteral("erro na leitura") : QStringLiteral("\"%1\"").arg(value),
            QStringLiteral("Confira a fonte de alimentação do módulo."));
}

void judgePending(const StatusFields& status, HealthVerdict& verdict)
{
    const QString value = status.value(StatusFields::PendingCfe).trimmed();
    if (value.isEmpty())
        return;
    bool ok = false;
    const int pending = value.toInt(&ok);
    // Text that is not a number, or a negative count, is reported as unreadable and leaves the
    // figure unset.
    if (!ok || pending < 0) {
        add(verdict, HealthFinding::PendingCfe, HealthLevel::Attention,
            QStringLiteral("não foi possível ler (\"%1\")").arg(value));
        return;
    }
    verdict.figures.pendingCfe = pending;
    const Level level = HealthThresholds::levelOf(HealthThresholds::PendingCfe, pending);
    add(verdict, HealthFinding::PendingCfe, level,
        pending == 0   ? QStringLiteral("nenhum")
        : pending == 1 ? QStringLiteral("1 CF-e aguardando transmissão")
                       : QStringLiteral("%1 CF-e aguardando transmissão").arg(pending),
        level == HealthLevel::Ok ? QString()
                                 : QStringLiteral("CF-e guardados ocupam a memória até chegarem à SEFAZ: confira a "
                                                  "comunicação do módulo."));
}

// A blank field gives no finding, and text that is not a number is shown quoted as Ok. The unit
// decides the scale: "-85" or "-85 dBm" is read as dBm, "75%" as a percentage, and "18" as 0 to
// 31. A bare number above 31 is a percentage, except a bare 99, which means no measure; "99%" is
// still a percentage.
void judgeSignal(const StatusFields& status, HealthVerdict& verdict)
{
    const QString value = status.value(StatusFields::CellularSignal).trimmed();
    if (value.isEmpty())
        return;
    static const QRegularExpression number(QStringLiteral("^(-?[0-9]+)\\s*(dBm|%)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = number.match(value);
    if (!match.hasMatch()) {
        add(verdict, HealthFinding::CellularSignal, HealthLevel::Ok, QStringLiteral("\"%1\"").arg(value));
        return;
    }
    const int figure = match.captured(1).toInt();
    const QString unit = match.captured(2).toLower();
    HealthThresholds::Measure measure = HealthThresholds::CellularSignalCsq;
    QString text = QStringLiteral("%1 (de 0 a 31)").arg(figure);
    if (unit == QLatin1String("dbm") || figure < 0) {
        measure = HealthThresholds::CellularSignalDbm;
        text = QStringLiteral("%1 dBm").arg(figure);
    } else if (unit == QLatin1String("%") || figure > 31) {
        if (figure == 99 && unit.isEmpty()) {
            add(verdict, HealthFinding::CellularSignal, HealthLevel::Ok, QStringLiteral("sem medida"));
            return;
        }
        measure = HealthThresholds::CellularSignalPercent;
        text = QStringLiteral("%1 %").arg(figure);
    }
    // A signal only matters to a module that talks through the cellular network.
    const QString channel = status.value(StatusFields::ActiveChannel).trimmed().toUpper();
    // An empty channel is judged as cellular. Only a named channel with none of these words is
    // treated as another network.
    const bool otherChannel = !channel.isEmpty() && !channel.contains(QStringLiteral("CEL")) &&
                              !channel.contains(QStringLiteral("GPR")) && !channel.contains(QStringLiteral("GSM")) &&
                              !channel.contains(QStringLiteral("3G")) && !channel.contains(QStringLiteral("4G"));
    if (otherChannel) {
        add(verdict, HealthFinding::CellularSignal, HealthLevel::Ok,
            QStringLiteral("%1 (rede celular não usada)").arg(text));
        return;
    }
    const Level level = HealthThresholds::levelOf(measure, figure);
    add(verdict, HealthFinding::CellularSignal, level, text,
        level == HealthLevel::Ok ? QString()
                                 : QStringLiteral("Sinal fraco: se o módulo usa a rede celular, mude-o de lugar ou use "
                                                  "cabo ou Wi-Fi."));
}
} // namespace

// Findings come out in the order of the calls below, so the technician sees what already stops
// sales before what will.
HealthVerdict HealthJudge::judge(const StatusFields& status, const QDateTime& now,
                                 std::optional<qint64> ntpOffsetSeconds)
{
    HealthVerdict verdict;
    // A non-status answer gets only the response finding and no figures.
    if (!status.isStatus()) {
        judgeResponse(status, verdict);
        return verdict;
    }
    // The worst first: what stops sales, then what will.
    judgeBlock(status, verdict);
    judgeEnvironment(status, verdict);
    judgeCertificate(status, now.date(), verdict);
    judgeMemory(status, verdict);
    judgeSince(status, StatusFields::LastCommunication, HealthFinding::Communication,
               HealthThresholds::DaysWithoutCommunication, now, verdict);
    judgeSince(status, StatusFields::LastTransmission, HealthFinding::Transmission,
               HealthThresholds::DaysWithoutTransmission, now, verdict);
    judgePending(status, verdict);
    judgeClock(status, now, ntpOffsetSeconds, verdict);
    judgeNetwork(status, verdict);
    judgeSignal(status, verdict);
    judgeBattery(status, verdict);
    judgePower(status, verdict);
    // Reached when the answer passed isStatus but every judge found its fields absent or blank.
    if (verdict.findings.isEmpty())
        add(verdict, HealthFinding::Response, HealthLevel::Attention,
            QStringLiteral("resposta sem os campos do estado (%1 campos)").arg(status.count()),
            QStringLiteral("Repita o Estado Operacional; se a resposta vier incompleta de novo, procure o "
                           "fabricante."));
    return verdict;
}

HealthVerdict HealthJudge::judgeAnswer(const QString& answerOrRows, const QDateTime& now,
                                       std::optional<qint64> ntpOffsetSeconds)
{
    // Leading whitespace is ignored, and a '[' then selects the JSON-rows parser; anything else is
    // parsed as a raw answer.
    const bool rows = answerOrRows.trimmed().startsWith(QLatin1Char('['));
    return judge(rows ? StatusFields::fromRows(answerOrRows) : StatusFields::fromAnswer(answerOrRows), now,
                 ntpOffsetSeconds);
}

// Spans are rounded to the nearest minute from 60 s on. 599 s gives "10 min", 3570 s rounds to 60
// minutes and gives "1 h", and 5430 s gives "1 h 31 min". 86399 s rounds to "24 h". A day or more
// is cut down to whole days, so 90000 s gives "1 dia".
QString HealthJudge::spanText(qint64 seconds)
{
    seconds = std::llabs(seconds);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    // To the nearest minute: a clock read to the second is ten minutes off, not nine and a bit.
    const qint64 roundedMinutes = (seconds + 30) / 60;
    if (roundedMinutes < 60)
        return QStringLiteral("%1 min").arg(roundedMinutes);
    if (seconds < 86400) {
        seconds = roundedMinutes * 60;
        const qint64 minutes = (seconds % 3600) / 60;
        return minutes == 0 ? QStringLiteral("%1 h").arg(seconds / 3600)
                            : QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(minutes);
    }
    return dayCount(seconds / 86400);
}

QString HealthJudge::bytesText(double bytes)
{
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
    int unit = 0;
    // Scaling stops at TB, so larger sizes stay in TB.
    while (bytes >= 1024.0 && unit < 4) {
        bytes /= 1024.0;
        ++unit;
    }
    // Bytes, whole values and values of 100 or more get no decimals. So 512 gives "512 bytes",
    // 1024 gives "1 KB", 1536 gives "1,5 KB" and 150 KB gives "150 KB".
    const int decimals = unit == 0 || bytes >= 100.0 || std::fmod(bytes, 1.0) == 0.0 ? 0 : 1;
    return brazil().toString(bytes, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}
