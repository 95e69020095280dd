/*
 * Sums up a verdict's findings. overall takes the worst level, count tallies one level, and
 * summary turns the two counts into a line for the technician. toVariant and toJson pack the
 * findings, the summary and the figures that were set for machine readers.
 */
#include "health/healthverdict.h"

#include <QJsonArray>
#include <QVariantList>

HealthLevel::Level HealthVerdict::overall() const
{
    // Starting at Ok means a verdict with no findings reports Ok overall, since worst keeps the
    // higher enum value.
    HealthLevel::Level level = HealthLevel::Ok;
    for (const HealthFinding& finding : findings)
        level = HealthLevel::worst(level, finding.level());
    return level;
}

int HealthVerdict::count(HealthLevel::Level level) const
{
    int n = 0;
    for (const HealthFinding& finding : findings)
        if (finding.level() == level)
            ++n;
    return n;
}

QString HealthVerdict::summary() const
{
    const int critical = count(HealthLevel::Critical);
    const int attention = count(HealthLevel::Attention);
    // Both counts are zero for an empty list too, so this test must come first; otherwise an
    // answer with nothing judged would read as a healthy module.
    if (findings.isEmpty())
        return QStringLiteral("Nada a avaliar");
    if (critical == 0 && attention == 0)
        return QStringLiteral("Módulo saudável");
    QStringList parts;
    // Critical points come first: 1 critical and 3 attention give "1 ponto crítico, 3 pontos pedem
    // atenção".
    if (critical > 0)
        parts << (critical == 1 ? QStringLiteral("1 ponto crítico")
                                : QStringLiteral("%1 pontos críticos").arg(critical));
    if (attention > 0)
        parts << (attention == 1 ? QStringLiteral("1 ponto pede atenção")
                                 : QStringLiteral("%1 pontos pedem atenção").arg(attention));
    return parts.join(QStringLiteral(", "));
}

QVariantMap HealthVerdict::toVariant() const
{
    QVariantList list;
    for (const HealthFinding& finding : findings)
        list.append(finding.toVariant());
    // Only figures that were set get a key, so a reader tells an unknown figure from a zero by the
    // key being absent.
    QVariantMap numbers;
    if (figures.certificateDaysLeft)
        numbers.insert(QStringLiteral("certificateDaysLeft"), *figures.certificateDaysLeft);
    if (figures.memoryUsedFraction)
        numbers.insert(QStringLiteral("memoryUsedFraction"), *figures.memoryUsedFraction);
    if (figures.daysSinceCommunication)
        numbers.insert(QStringLiteral("daysSinceCommunication"), *figures.daysSinceCommunication);
    if (figures.daysSinceTransmission)
        numbers.insert(QStringLiteral("daysSinceTransmission"), *figures.daysSinceTransmission);
    if (figures.clockOffsetSeconds)
        numbers.insert(QStringLiteral("clockOffsetSeconds"), *figures.clockOffsetSeconds);
    if (figures.clockErrorSeconds)
        numbers.insert(QStringLiteral("clockErrorSeconds"), *figures.clockErrorSeconds);
    if (figures.blockState)
        numbers.insert(QStringLiteral("blockState"), *figures.blockState);
    if (figures.pendingCfe)
        numbers.insert(QStringLiteral("pendingCfe"), *figures.pendingCfe);
    const HealthLevel::Level level = overall();
    // overall is stored as the enum's integer (0, 1 or 2) beside its name, so readers can compare
    // levels numerically.
    return {{QStringLiteral("overall"), int(level)},
            {QStringLiteral("overallName"), HealthLevel::name(level)},
            {QStringLiteral("summary"), summary()},
            {QStringLiteral("findings"), list},
            {QStringLiteral("figures"), numbers}};
}

QJsonObject HealthVerdict::toJson() const
{
    return QJsonObject::fromVariantMap(toVariant());
}
