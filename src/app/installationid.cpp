#include "app/installationid.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QSettings>
#include <QUuid>

namespace {
const char* const kGroup = "UUID";
const char* const kKey = "UUID";

QString read(QSettings::Scope scope)
{
    QSettings settings(QSettings::NativeFormat, scope, QCoreApplication::organizationName(),
                       QCoreApplication::applicationName());
    settings.beginGroup(kGroup);
    return settings.value(kKey).toString();
}

bool write(QSettings::Scope scope, const QString& id)
{
    QSettings settings(QSettings::NativeFormat, scope, QCoreApplication::organizationName(),
                       QCoreApplication::applicationName());
    if (!settings.isWritable())
        return false;
    settings.beginGroup(kGroup);
    settings.setValue(kKey, id);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}
} // namespace

QString InstallationId::ensure()
{
    QString id = read(QSettings::SystemScope);
    if (id.isEmpty())
        id = read(QSettings::UserScope);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString().remove(QRegularExpression(QStringLiteral("[\\W]")));
        if (!write(QSettings::SystemScope, id) && !write(QSettings::UserScope, id))
            qDebug() << Q_FUNC_INFO << "installation identifier could not be stored";
    }
    qDebug().noquote() << "UUID" << id;
    return id;
}
