#ifndef DRIVERDIAGNOSIS_H
#define DRIVERDIAGNOSIS_H

#include <QString>
#include <QStringList>

// Says why a maker's driver library cannot be used, in words a technician can act on: a missing
// or unreadable file, a file that is no library, a library built for another system or processor,
// a library it depends on that is missing, driver functions it lacks. Never calls a driver function.
class DriverDiagnosis
{
public:
    // Empty when the library can be used. The file is read here; loading it (which runs the
    // library's own start-up code) happens in a separate process whenever the driver host can be
    // found, so a library that crashes while loading cannot take the caller down.
    static QString check(const QString& path);

    // What can be told from the file alone, without loading it. Empty when it looks like a
    // library this process could load.
    static QString inspectFile(const QString& path);

    // Loads the library in this process and explains a failure, or lists the missing functions.
    // `resolveAll` asks the loader to bind every symbol at once, so a missing symbol of a
    // dependency shows now rather than at the first call.
    static QString inspectLoad(const QString& path, bool resolveAll);

    // The reason behind a loader message for `path`.
    static QString explainLoadError(const QString& path, const QString& loaderError);

    // A driver function the library does not export.
    static QString missingFunction(const QString& path, const QString& function);

    // Every exported name the program calls, and those a usable library must have (the others
    // belong to one kind of module only).
    static const QStringList& driverFunctions();
    static const QStringList& requiredFunctions();
};

#endif // DRIVERDIAGNOSIS_H
