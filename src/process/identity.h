#ifndef IDENTITY_H
#define IDENTITY_H

#include <QString>

// Who the program is, written once: the names its settings stores and data folders are filed
// under, and the version it shows. The window, the command line, the driver host, the demo
// profile writer and the tests all take their names from here.
class Identity
{
public:
    // The organization and the program. Together they name the program's own settings store
    // (network settings, session counter, window geometry, the log viewer's folder) and its
    // data folders.
    static QString organization();
    static QString application();

    // The store of the module's settings, beside the program's under the same organization.
    static QString moduleStore();

    // The version the program shows ("01.00.14").
    static QString version();

    // Gives the application object these names and version. Called before the application
    // object exists, since the settings and the standard folders read them from then on.
    static void apply();
};

#endif // IDENTITY_H
