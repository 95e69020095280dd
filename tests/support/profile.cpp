/*
 * Maps the profile's temporary folder to its data and config subfolders, appending a name when one
 * is given, and hands the whole folder to the shared isolation helper.
 */
#include "profile.h"

#include "orvotest.h"

namespace OrvoTest {

void Profile::isolate() const
{
    OrvoTest::isolate(path());
}

QString Profile::dataPath(const QString& name) const
{
    const QString folder = m_dir.filePath(QStringLiteral("data"));
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

QString Profile::configPath(const QString& name) const
{
    const QString folder = m_dir.filePath(QStringLiteral("config"));
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

QString Profile::databaseFolder() const
{
    return dataPath(QStringLiteral("Central Orvo/database"));
}

} // namespace OrvoTest
