#ifndef HEALTHTHRESHOLDS_H
#define HEALTHTHRESHOLDS_H

#include "health/healthlevel.h"

#include <QVector>

// Where a figure turns from ok to atenção and from atenção to crítico. Every numeric judgement
// of a module's health reads its limits here and nowhere else.
class HealthThresholds
{
public:
    enum Measure
    {
        CertificateDaysLeft, // days until the installed certificate expires
        MemoryUsedPercent,   // used memory as a share of the total
        DaysWithoutCommunication,
        DaysWithoutTransmission,
        ClockOffsetSeconds, // the module's clock against this computer's (or the NTP server's), either way
        PendingCfe,         // CF-e the MF-e still has to transmit
        CellularSignalDbm,
        CellularSignalPercent,
        CellularSignalCsq, // the modem's own 0–31 scale
    };

    // How a limit is met: a figure at or above it, above it, at or below it, below it.
    enum Comparison
    {
        AtLeast,
        Above,
        AtMost,
        Below
    };

    struct Limit
    {
        Measure measure;
        Comparison comparison;
        double attention;
        // No crítico for this measure when not set.
        bool hasCritical;
        double critical;
    };

    static const QVector<Limit>& table();
    static Limit limit(Measure measure);
    static HealthLevel::Level levelOf(Measure measure, double figure);
};

#endif // HEALTHTHRESHOLDS_H
