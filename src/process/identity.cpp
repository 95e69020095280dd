/*
 * Returns the fixed names, and the version from the ORVO_APP_VERSION macro. apply hands them to
 * QCoreApplication's static setters, which need no application object.
 */
#include "process/identity.h"

#include <QCoreApplication>

QString Identity::organization()
{
    return QStringLiteral("NB-ORBITAL");
}

QString Identity::application()
{
    return QStringLiteral("Ativador Orvo");
}

QString Identity::moduleStore()
{
    return QStringLiteral("zev");
}

QString Identity::version()
{
    return QStringLiteral(ORVO_APP_VERSION);
}

void Identity::apply()
{
    QCoreApplication::setOrganizationName(organization());
    QCoreApplication::setApplicationName(application());
    QCoreApplication::setApplicationVersion(version());
}
