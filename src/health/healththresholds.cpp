#include "health/healththresholds.h"

namespace {
bool meets(HealthThresholds::Comparison comparison, double figure, double limit)
{
    switch (comparison) {
    case HealthThresholds::AtLeast:
        return figure >= limit;
    case HealthThresholds::Above:
        return figure > limit;
    case HealthThresholds::AtMost:
        return figure <= limit;
    case HealthThresholds::Below:
        return figure < limit;
    }
    return false;
}
} // namespace

const QVector<HealthThresholds::Limit>& HealthThresholds::table()
{
    // A unit blocks itself at 95 % of its memory and after a period without reaching the tax
    // authority (10 to 15 days in production); the tax authority issues a certificate at most
    // twice in 30 days, so a month's notice leaves time to renew it.
    static const QVector<Limit> limits = {
        {CertificateDaysLeft, AtMost, 30, true, -1},
        {MemoryUsedPercent, AtLeast, 80, true, 95},
        {DaysWithoutCommunication, AtLeast, 5, true, 10},
        {DaysWithoutTransmission, AtLeast, 5, true, 10},
        {ClockOffsetSeconds, Above, 5 * 60, false, 0},
        {PendingCfe, AtLeast, 1, false, 0},
        // A weak signal slows transmission; the module still sells and keeps its CF-e meanwhile.
        {CellularSignalDbm, Below, -95, false, 0},
        {CellularSignalPercent, Below, 25, false, 0},
        {CellularSignalCsq, Below, 9, false, 0},
    };
    return limits;
}

HealthThresholds::Limit HealthThresholds::limit(Measure measure)
{
    for (const Limit& entry : table())
        if (entry.measure == measure)
            return entry;
    return Limit{measure, AtLeast, 0, false, 0};
}

HealthLevel::Level HealthThresholds::levelOf(Measure measure, double figure)
{
    const Limit entry = limit(measure);
    if (entry.hasCritical && meets(entry.comparison, figure, entry.critical))
        return HealthLevel::Critical;
    if (meets(entry.comparison, figure, entry.attention))
        return HealthLevel::Attention;
    return HealthLevel::Ok;
}
