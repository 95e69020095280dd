#include "simhooks.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

SimHooks::SimHooks(const QString& root, QObject* parent) : QObject(parent), m_root(root)
{
    m_loaded = m_sim.load();
    if (!m_loaded)
        qWarning() << "substitute driver not loaded:" << m_sim.errorString();
}

QString SimHooks::path() const
{
    return QStringLiteral(ORVO_SIMULATOR_PATH);
}

QString SimHooks::lastCall()
{
    return m_loaded ? m_sim.lastCall() : QString();
}

void SimHooks::setNextAnswer(const QString& function, const QString& answer)
{
    if (m_loaded)
        m_sim.setNextAnswer(function, answer.toUtf8());
}

void SimHooks::setNextNull(const QString& function)
{
    if (m_loaded)
        m_sim.setNextNull(function);
}

void SimHooks::setNextDelay(const QString& function, int ms)
{
    if (m_loaded)
        m_sim.setNextDelay(function, ms);
}

void SimHooks::reset()
{
    if (m_loaded)
        m_sim.reset();
}

void SimHooks::factoryReset()
{
    if (m_loaded)
        m_sim.factoryReset();
}

QVariant SimHooks::storedValue(const QString& application, const QString& key) const
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NB-ORBITAL"), application);
    return settings.value(key);
}

QString SimHooks::readTextFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool SimHooks::fileExists(const QString& path) const
{
    return QFileInfo::exists(path);
}

bool SimHooks::writeTextFile(const QString& path, const QString& text) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

bool SimHooks::removeFile(const QString& path) const
{
    return QFile::remove(path);
}

QString SimHooks::currentPath() const
{
    return QDir::currentPath();
}

bool SimHooks::setCurrentPath(const QString& path) const
{
    return QDir::setCurrent(path);
}

bool SimHooks::makePath(const QString& path) const
{
    return QDir().mkpath(path);
}

bool SimHooks::removePath(const QString& path) const
{
    return QDir(path).removeRecursively();
}
