#ifndef HEALTHVERDICT_H
#define HEALTHVERDICT_H

#include "health/healthfinding.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <optional>

// What the judging of one status answer found: every finding, the worst level among them, and
// the figures the findings rest on (for machines: metrics, reports).
class HealthVerdict
{
public:
    struct Figures
    {
        // Days until the certificate expires; negative once it has.
        std::optional<int> certificateDaysLeft;
        // Used memory over total memory (0.96 for 96 %).
        std::optional<double> memoryUsedFraction;
        std::optional<double> daysSinceCommunication;
        std::optional<double> daysSinceTransmission;
        // The module's clock minus this computer's, in seconds.
        std::optional<qint64> clockOffsetSeconds;
        // The module's clock minus the NTP server's, when the server answered.
        std::optional<qint64> clockErrorSeconds;
        // 0 unblocked, 1 by the tax authority, 2 by the taxpayer, 3 autonomous, 4 for deactivation.
        std::optional<int> blockState;
        std::optional<int> pendingCfe;
    };

    QVector<HealthFinding> findings;
    Figures figures;

    HealthLevel::Level overall() const;
    int count(HealthLevel::Level level) const;
    // One line for the whole: "Módulo saudável", "2 pontos pedem atenção"…
    QString summary() const;

    // {"overall", "overallName", "summary", "findings": [...]}, figures under "figures" when known.
    QVariantMap toVariant() const;
    QJsonObject toJson() const;
};

#endif // HEALTHVERDICT_H
