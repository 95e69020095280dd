#ifndef HEALTHFINDING_H
#define HEALTHFINDING_H

#include "health/healthlevel.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// One thing found about a module's health: what it is about, how it stands, the figure it rests
// on and what to do, in words for the technician.
class HealthFinding
{
public:
    enum Area
    {
        Response,
        Certificate,
        Memory,
        Communication,
        Transmission,
        Clock,
        Block,
        Environment,
        Network,
        Battery,
        Power,
        PendingCfe,
        CellularSignal
    };

    HealthFinding() = default;
    HealthFinding(Area area, HealthLevel::Level level, const QString& figure, const QString& advice = QString());

    Area area() const { return m_area; }
    HealthLevel::Level level() const { return m_level; }
    QString figure() const { return m_figure; }
    QString advice() const { return m_advice; }

    // The area in Portuguese ("Certificado", "Memória"…).
    static QString areaName(Area area);
    // The area's key for machines ("certificate", "memory"…).
    static QString areaKey(Area area);

    // {"area", "areaName", "level", "levelName", "figure", "advice"}: for the window and reports.
    QVariantMap toVariant() const;
    QJsonObject toJson() const;

private:
    Area m_area = Response;
    HealthLevel::Level m_level = HealthLevel::Ok;
    QString m_figure;
    QString m_advice;
};

#endif // HEALTHFINDING_H
