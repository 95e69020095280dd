#ifndef DRIVERHOSTSERVER_H
#define DRIVERHOSTSERVER_H

#include "fiscal/driverhostprotocol.h"

#include <QByteArray>
#include <QString>

// The driver host's side: loads one maker's library in this small process of its own and runs
// the program's requests on it, each on a thread of its own, so a library that crashes, aborts or
// ends the process takes only this process with it.
//   orvo-driver-host --serve <library> [--parent <pid>]   requests on stdin, answers on stdout
//   orvo-driver-host --check <library>                    prints why the library cannot be used, within a
//                                                         few seconds even when loading it hangs or crashes
//   orvo-driver-host --load <library>                     the same, loading it in this process (no limit)
class DriverHostServer
{
public:
    static int main(int argc, char** argv);

    // The answer to one request, as a frame. Runs the driver function when the library loads.
    static QByteArray runCall(const QString& library, const DriverHostProtocol::Message& request);

private:
    static int serve(const QString& library, qint64 parent);
    static int check(const QString& library, const QString& self);
    static int load(const QString& library);
};

#endif // DRIVERHOSTSERVER_H
