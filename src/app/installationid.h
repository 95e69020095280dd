#ifndef INSTALLATIONID_H
#define INSTALLATIONID_H

#include <QString>

// The per-installation identifier: 32 lower-case hexadecimal digits, written once in the
// machine-wide settings (or the user's, where the machine-wide ones cannot be written).
namespace InstallationId {
QString ensure();
}

#endif // INSTALLATIONID_H
