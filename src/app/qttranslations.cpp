/*
 * Loads Qt's own translation catalogue for the program. A Portuguese locale is chosen from the
 * system's, and the "qt" catalogue for it is looked up in a folder. When it loads, it is installed
 * into the application, which owns it; otherwise the texts stay in English.
 */
#include "app/qttranslations.h"

#include "app/applog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

QLocale QtTranslations::chooseLocale(const QLocale& system)
{
    // Only Portugal's Portuguese gets pt_PT; any other system locale, such as pt_AO or en_US, gets
    // pt_BR.
    if (system.language() == QLocale::Portuguese && system.country() == QLocale::Portugal)
        return QLocale(QLocale::Portuguese, QLocale::Portugal);
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

QLocale QtTranslations::install(QCoreApplication* app, const QString& folder)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    const QString path = folder.isEmpty() ? qtFolder : folder;
    const QLocale locale = chooseLocale(QLocale::system());
    auto* translator = new QTranslator(app);
    // "qt" is the catalogue that brings in every Qt module's own.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), path)) {
        qCWarning(lcApp).noquote() << "Qt's own texts stay in English: no catalogue for" << locale.name() << "in"
                                   << path;
        // Freed at once, since a translator that loaded nothing is never installed.
        delete translator;
        return QLocale::c();
    }
    QCoreApplication::installTranslator(translator);
    return locale;
}
