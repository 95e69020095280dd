/*
 * Builds the About dialog's build line from the Qt version running now and compiler and word-size
 * values fixed at compile time.
 */
#include "ui/aboutinfo.h"

#include <QSysInfo>
#include <QtGlobal>

AboutInfo::AboutInfo(QObject* parent) : QObject(parent) {}

QString AboutInfo::compiler()
{
#if defined(__clang__)
    return QStringLiteral("Clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__MINGW32__)
    return QStringLiteral("MinGW %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#elif defined(_MSC_VER)
    return QStringLiteral("MSVC %1").arg(_MSC_VER);
#else
    return QStringLiteral("compilador desconhecido");
#endif
}

QString AboutInfo::basedOn()
{
    // qVersion reports the Qt the program runs on, which can differ from the Qt it was built with.
    return QStringLiteral("Baseado em Qt %1 (%2, %3 bit)")
        .arg(QString::fromLatin1(qVersion()), compiler())
        .arg(QSysInfo::WordSize);
}
