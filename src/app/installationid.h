#ifndef INSTALLATIONID_H
#define INSTALLATIONID_H

#include <QString>

// The per-installation identifier: 32 lower-case hexadecimal digits, never changed once made.
//
// The package makes the machine's identifier when it is installed, in a file its purge removes
// (machineFile()); the program only reads it there. An identifier an older version left in the
// machine-wide settings is still read. Where neither exists (a copy built from source), the
// identifier is made on the first start and kept in the user's own settings: the program itself
// writes nothing machine-wide, also when run as root.
namespace InstallationId {
QString ensure();

// The package's file: ORVO_INSTALLATION_ID_FILE, or the one the package installs.
QString machineFile();
} // namespace InstallationId

#endif // INSTALLATIONID_H
