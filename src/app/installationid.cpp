/*
 * Finds the installation identifier by looking in the package's file, then the machine-wide
 * settings, then the user's. Only when none has one does it make a new identifier and store it, in
 * the user's settings alone.
 */
#include "app/installationid.h"

#include "app/applog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QSettings>
#include <QUuid>

namespace {
// The same group and key are used in all three places read and where a new identifier is written.
const char* const kKey = "UUID/UUID";

QString read(QSettings& settings)
{
    return settings.value(QLatin1String(kKey)).toString().trimmed();
}

QString read(QSettings::Scope scope)
{
    QSettings settings(QSettings::NativeFormat, scope, QCoreApplication::organizationName(),
                       QCoreApplication::applicationName());
    return read(settings);
}
} // namespace

QString InstallationId::machineFile()
{
    const QString file = qEnvironmentVariable("ORVO_INSTALLATION_ID_FILE");
    return file.isEmpty() ? QStringLiteral(ORVO_INSTALLATION_ID_FILE) : file;
}

QString InstallationId::ensure()
{
    QSettings machine(machineFile(), QSettings::IniFormat);
    QString id = read(machine);
    if (id.isEmpty())
        id = read(QSettings::SystemScope);
    if (id.isEmpty())
        id = read(QSettings::UserScope);
    if (id.isEmpty()) {
        // Dropping non-word characters strips the braces and dashes, leaving 32 hex digits.
        id = QUuid::createUuid().toString().remove(QRegularExpression(QStringLiteral("[\\W]")));
        QSettings user(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                       QCoreApplication::applicationName());
        user.setValue(QLatin1String(kKey), id);
        user.sync();
        // A failed save is only logged: the identifier is still returned, but a later start would
        // make another.
        if (user.status() != QSettings::NoError)
            qCWarning(lcApp) << Q_FUNC_INFO << "installation identifier could not be stored";
    }
    qCDebug(lcApp).noquote() << "UUID" << id;
    return id;
}
