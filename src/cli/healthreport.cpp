/*
 * Renders one health check of the module in three forms: a Nagios plugin line with performance
 * data and long output, Prometheus gauges, and JSON. judged builds a report from a HealthVerdict
 * and appends the worst non-ok findings to the summary. unknown carries only a reason, a serial
 * number and a time. The warn and crit fields come from HealthThresholds and are turned into
 * Nagios ranges. number keeps a dot as the decimal separator in every output.
 */
#include "cli/healthreport.h"

#include "health/healthfinding.h"
#include "health/healthlevel.h"
#include "health/healththresholds.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>
#include <optional>

namespace {
// A number as both formats read it: a dot for decimals, whatever the locale.
QString number(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    // 'g' with 12 significant digits prints whole counts without a fraction: 30 gives "30" and
    // 0.955 gives "0.955".
    return QString::number(value, 'g', 12);
}

// A Nagios range that alerts exactly when a figure meets the limit's level ("@" alerts inside the
// range, its bounds included; "~" is minus infinity).
QString nagiosRange(HealthThresholds::Measure measure, bool critical, bool bothWays = false)
{
    // An attention range is always produced; a critical one only when the limit has a critical
    // level, otherwise the crit field stays empty.
    const HealthThresholds::Limit limit = HealthThresholds::limit(measure);
    if (critical && !limit.hasCritical)
        return QString();
    const double at = critical ? limit.critical : limit.attention;
    switch (limit.comparison) {
    // With a level of 80, AtLeast gives "@80:", which alerts at 80 and above.
    case HealthThresholds::AtLeast:
        return QStringLiteral("@%1:").arg(number(at));
    case HealthThresholds::Above:
        // With a level of 30, Above gives "~:30", which alerts above 30. bothWays gives "-30:30",
        // which alerts outside it in either direction.
        return bothWays ? QStringLiteral("%1:%2").arg(number(-at), number(at)) : QStringLiteral("~:") + number(at);
    case HealthThresholds::AtMost:
        // With a level of 30, AtMost gives "@~:30", which alerts at 30 and below.
        return QStringLiteral("@~:") + number(at);
    case HealthThresholds::Below:
        break;
    }
    // Below reaches here and gives "30:" for a level of 30, which alerts under 30.
    return number(at) + QLatin1Char(':');
}

QString escapedLabel(QString value)
{
    // Backslashes are doubled first; doing it later would double the backslashes added for quotes
    // and newlines.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return value;
}

// A Nagios performance label may not hold a quote or an equals sign.
QString oneLine(QString text)
{
    // Nagios reads the first line as the status and "|" as the start of performance data, so
    // neither may appear inside a text.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('|'), QLatin1Char('/'));
    return text;
}
} // namespace

QString HealthReport::stateName(State state)
{
    // A module that could not be judged has no level of its own; the others read as the verdict's.
    switch (state) {
    case Ok:
        return HealthLevel::name(HealthLevel::Ok);
    case Attention:
        return HealthLevel::name(HealthLevel::Attention);
    case Critical:
        return HealthLevel::name(HealthLevel::Critical);
    case Unknown:
        break;
    }
    return QStringLiteral("desconhecido");
}

HealthReport HealthReport::judged(const HealthVerdict& verdict, const QString& serialNumber, const QString& returnCode,
                                  bool up, const QDateTime& when)
{
    HealthReport report;
    report.m_verdict = verdict;
    report.m_serialNumber = serialNumber;
    report.m_returnCode = returnCode;
    report.m_up = up;
    report.m_when = when;
    // The cast maps HealthLevel to State by number, so the first three values of both enums must
    // stay in the same order.
    report.m_state = State(int(verdict.overall()));
    report.m_summary = verdict.summary();
    // The worst findings say what it is about, so the one line is enough for whoever is paged.
    QStringList worst;
    // Only findings at the overall level are listed, so an ok verdict adds nothing to the summary.
    for (const HealthFinding& finding : verdict.findings)
        if (finding.level() == verdict.overall() && finding.level() != HealthLevel::Ok)
            worst << QStringLiteral("%1: %2").arg(HealthFinding::areaName(finding.area()), finding.figure());
    if (!worst.isEmpty())
        report.m_summary += QStringLiteral(" (") + worst.join(QStringLiteral("; ")) + QLatin1Char(')');
    return report;
}

HealthReport HealthReport::unknown(const QString& reason, const QString& serialNumber, const QDateTime& when)
{
    HealthReport report;
    report.m_state = Unknown;
    report.m_summary = reason;
    report.m_serialNumber = serialNumber;
    report.m_when = when;
    return report;
}

QString HealthReport::performanceData() const
{
    const HealthVerdict::Figures& f = m_verdict.figures;
    QStringList data;
    auto add = [&data](const QString& label, const QString& value, const QString& warn = QString(),
                       const QString& crit = QString(), const QString& bounds = QString()) {
        // The format is 'label'=value;warn;crit;min;max. Trailing semicolons are trimmed, so block
        // state 2 becomes "'bloqueio'=2" rather than "'bloqueio'=2;;".
        QString item = QStringLiteral("'%1'=%2;%3;%4").arg(label, value, warn, crit);
        if (!bounds.isEmpty())
            item += QLatin1Char(';') + bounds;
        while (item.endsWith(QLatin1Char(';')))
            item.chop(1);
        data << item;
    };
    if (f.certificateDaysLeft)
        add(QStringLiteral("certificado_dias"), number(*f.certificateDaysLeft),
            nagiosRange(HealthThresholds::CertificateDaysLeft, false),
            nagiosRange(HealthThresholds::CertificateDaysLeft, true));
    if (f.memoryUsedFraction)
        add(QStringLiteral("memoria_usada"),
            number(std::round(*f.memoryUsedFraction * 1000.0) / 10.0) + QLatin1Char('%'),
            nagiosRange(HealthThresholds::MemoryUsedPercent, false),
            nagiosRange(HealthThresholds::MemoryUsedPercent, true), QStringLiteral("0;100"));
    if (f.daysSinceCommunication)
        add(QStringLiteral("dias_sem_comunicacao"), number(std::round(*f.daysSinceCommunication * 100.0) / 100.0),
            nagiosRange(HealthThresholds::DaysWithoutCommunication, false),
            nagiosRange(HealthThresholds::DaysWithoutCommunication, true));
    if (f.clockOffsetSeconds)
        add(QStringLiteral("diferenca_relogio"), number(double(*f.clockOffsetSeconds)) + QLatin1Char('s'),
            nagiosRange(HealthThresholds::ClockOffsetSeconds, false, true),
            nagiosRange(HealthThresholds::ClockOffsetSeconds, true, true));
    if (f.blockState)
        add(QStringLiteral("bloqueio"), number(*f.blockState));
    if (f.pendingCfe)
        add(QStringLiteral("cfe_pendentes"), number(*f.pendingCfe), nagiosRange(HealthThresholds::PendingCfe, false),
            nagiosRange(HealthThresholds::PendingCfe, true));
    bool numeric = false;
    // Added only when the code parses as an integer; an empty code gives no item.
    const int code = m_returnCode.toInt(&numeric);
    if (numeric)
        add(QStringLiteral("codigo_retorno"), number(code));
    return data.join(QLatin1Char(' '));
}

QString HealthReport::nagiosText() const
{
    // Indexed by m_state, so the states must run from 0 to 3 in this order. The first line reads
    // like "ORVO CRÍTICO - summary | data".
    static const char* const words[] = {"OK", "ATENÇÃO", "CRÍTICO", "DESCONHECIDO"};
    QString text = QStringLiteral("ORVO %1 - %2").arg(QString::fromUtf8(words[m_state]), oneLine(m_summary));
    const QString data = performanceData();
    if (!data.isEmpty())
        text += QStringLiteral(" | ") + data;
    text += QLatin1Char('\n');
    // The long output: every finding, with what to do.
    for (const HealthFinding& finding : m_verdict.findings) {
        text += QStringLiteral("%1: %2 - %3")
                    .arg(HealthFinding::areaName(finding.area()), HealthLevel::name(finding.level()),
                         oneLine(finding.figure()));
        if (!finding.advice().isEmpty())
            text += QStringLiteral(". ") + oneLine(finding.advice());
        text += QLatin1Char('\n');
    }
    return text;
}

QString HealthReport::prometheusText() const
{
    const HealthVerdict::Figures& f = m_verdict.figures;
    // Every gauge carries the same serial label. Escaping keeps a quote or backslash in the serial
    // from breaking the exposition line.
    const QString labels = QStringLiteral("{serial=\"%1\"}").arg(escapedLabel(m_serialNumber));
    QString text;
    // A gauge without a value is left out entirely, HELP and TYPE lines included.
    auto gauge = [&](const char* name, const char* help, std::optional<double> value) {
        if (!value)
            return;
        text += QStringLiteral("# HELP %1 %2\n# TYPE %1 gauge\n%1%3 %4\n")
                    .arg(QLatin1String(name), QString::fromUtf8(help), labels, number(*value));
    };
    auto optionalOf = [](const auto& figure) -> std::optional<double> {
        if (!figure)
            return std::nullopt;
        return double(*figure);
    };
    // The up and health-level gauges always have a value, so both are always written.
    gauge("orvo_module_up", "1 quando o módulo respondeu o estado operacional, 0 quando não.", m_up ? 1.0 : 0.0);
    gauge("orvo_module_health_level", "Saúde do módulo: 0 ok, 1 atenção, 2 crítico, 3 desconhecido.",
          double(int(m_state)));
    bool numeric = false;
    const int code = m_returnCode.toInt(&numeric);
    gauge("orvo_module_return_code", "Código de retorno do estado operacional (10000 é sucesso).",
          numeric ? std::optional<double>(code) : std::nullopt);
    gauge("orvo_module_certificate_expiry_days", "Dias até o vencimento do certificado (negativo depois dele).",
          optionalOf(f.certificateDaysLeft));
    gauge("orvo_module_memory_used_ratio", "Fração da memória do módulo em uso (o módulo se bloqueia em 0.95).",
          optionalOf(f.memoryUsedFraction));
    gauge("orvo_module_last_communication_days", "Dias desde a última comunicação com a SEFAZ.",
          optionalOf(f.daysSinceCommunication));
    gauge("orvo_module_clock_offset_seconds", "Relógio do módulo menos o relógio deste computador, em segundos.",
          optionalOf(f.clockOffsetSeconds));
    gauge("orvo_module_block_state",
          "Estado de bloqueio: 0 desbloqueado, 1 SEFAZ, 2 contribuinte, 3 autônomo, 4 para desativação.",
          optionalOf(f.blockState));
    gauge("orvo_module_pending_cfe", "CF-e ainda não transmitidos à SEFAZ (MF-e).", optionalOf(f.pendingCfe));
    // Left out when the report's time is invalid.
    gauge("orvo_module_check_timestamp_seconds", "Quando a verificação foi feita (segundos desde 1970).",
          m_when.isValid() ? std::optional<double>(double(m_when.toSecsSinceEpoch())) : std::nullopt);
    return text;
}

QJsonObject HealthReport::json() const
{
    // Starts from the verdict's own object; the inserts below replace any verdict key of the same
    // name.
    QJsonObject obj = m_verdict.toJson();
    // The same number that the health-level gauge exports: 0 ok, 1 attention, 2 critical, 3
    // unknown.
    obj.insert(QStringLiteral("estado"), int(m_state));
    obj.insert(QStringLiteral("estadoNome"), stateName(m_state));
    obj.insert(QStringLiteral("resumo"), m_summary);
    obj.insert(QStringLiteral("serie"), m_serialNumber);
    obj.insert(QStringLiteral("codigo"), m_returnCode);
    obj.insert(QStringLiteral("respondeu"), m_up);
    return obj;
}
