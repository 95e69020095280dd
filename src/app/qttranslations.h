#ifndef QTTRANSLATIONS_H
#define QTTRANSLATIONS_H

#include <QLocale>
#include <QString>

class QCoreApplication;

// Qt's own texts (standard buttons, the file dialogs' words, context menus) in the technician's
// language. The program's own texts are Portuguese: Qt's follow the system's Portuguese variant,
// and Brazilian Portuguese on a system set to any other language, so no window mixes two.
class QtTranslations
{
public:
    // The locale whose Qt catalogue is loaded for a system set to `system`.
    static QLocale chooseLocale(const QLocale& system);
    // Installs Qt's catalogue for the system's language into `app` (which owns it); the folder
    // defaults to Qt's own translations folder. Returns the locale loaded, or "C" when no
    // catalogue could be read (the texts then stay in English, and a line is logged).
    static QLocale install(QCoreApplication* app, const QString& folder = QString());
};

#endif // QTTRANSLATIONS_H
