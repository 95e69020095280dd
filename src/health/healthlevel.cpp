/*
 * Converts between health levels and their Portuguese names; fromName reverses name, and any text
 * it does not know, empty included, gives Ok.
 */
#include "health/healthlevel.h"

QString HealthLevel::name(Level level)
{
    switch (level) {
    case Ok:
        return QStringLiteral("ok");
    case Attention:
        return QStringLiteral("atenção");
    case Critical:
        return QStringLiteral("crítico");
    }
    return QStringLiteral("ok");
}

HealthLevel::Level HealthLevel::fromName(const QString& name)
{
    if (name == QStringLiteral("crítico"))
        return Critical;
    if (name == QStringLiteral("atenção"))
        return Attention;
    return Ok;
}
