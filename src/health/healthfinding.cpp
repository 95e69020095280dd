/*
 * Describes one health finding and turns it into names and maps. The constructor stores the area,
 * level, figure and advice. areaName gives each Area a Portuguese display name and areaKey a
 * lowercase machine key. toVariant gathers both names, the level as a number and as text, and the
 * figure and advice into one six-key map, which toJson converts. A value outside the enum's cases
 * gets an empty string from both name functions.
 */
#include "health/healthfinding.h"

HealthFinding::HealthFinding(Area area, HealthLevel::Level level, const QString& figure, const QString& advice)
    : m_area(area), m_level(level), m_figure(figure), m_advice(advice)
{
}

// Each enumerator returns its own name; a value matching no case falls through to the empty string
// after the switch.
QString HealthFinding::areaName(Area area)
{
    switch (area) {
    case Response:
        return QStringLiteral("Resposta do módulo");
    case Certificate:
        return QStringLiteral("Certificado");
    case Memory:
        return QStringLiteral("Memória");
    case Communication:
        return QStringLiteral("Comunicação com a SEFAZ");
    case Transmission:
        return QStringLiteral("Transmissão de CF-e");
    case Clock:
        return QStringLiteral("Relógio");
    case Block:
        return QStringLiteral("Bloqueio");
    case Environment:
        return QStringLiteral("Ambiente");
    case Network:
        return QStringLiteral("Rede");
    case Battery:
        return QStringLiteral("Bateria");
    case Power:
        return QStringLiteral("Alimentação");
    case PendingCfe:
        return QStringLiteral("CF-e pendentes");
    case CellularSignal:
        return QStringLiteral("Sinal celular");
    }
    return QString();
}

// Keys are lowercase with underscores for the two-word areas (pending_cfe, cellular_signal), kept
// apart from the display names returned by areaName.
QString HealthFinding::areaKey(Area area)
{
    switch (area) {
    case Response:
        return QStringLiteral("response");
    case Certificate:
        return QStringLiteral("certificate");
    case Memory:
        return QStringLiteral("memory");
    case Communication:
        return QStringLiteral("communication");
    case Transmission:
        return QStringLiteral("transmission");
    case Clock:
        return QStringLiteral("clock");
    case Block:
        return QStringLiteral("block");
    case Environment:
        return QStringLiteral("environment");
    case Network:
        return QStringLiteral("network");
    case Battery:
        return QStringLiteral("battery");
    case Power:
        return QStringLiteral("power");
    case PendingCfe:
        return QStringLiteral("pending_cfe");
    case CellularSignal:
        return QStringLiteral("cellular_signal");
    }
    return QString();
}

// The level goes out twice: as its integer value and as HealthLevel::name's text. An empty figure
// or advice still appears under its key.
QVariantMap HealthFinding::toVariant() const
{
    return {{QStringLiteral("area"), areaKey(m_area)}, {QStringLiteral("areaName"), areaName(m_area)},
            {QStringLiteral("level"), int(m_level)},   {QStringLiteral("levelName"), HealthLevel::name(m_level)},
            {QStringLiteral("figure"), m_figure},      {QStringLiteral("advice"), m_advice}};
}

// Built from toVariant, so the JSON form always carries the same six keys and values as the map.
QJsonObject HealthFinding::toJson() const
{
    return QJsonObject::fromVariantMap(toVariant());
}
