// Usage: crashingcall <sandbox folder> <driver library>
// Brings the program log up in the sandbox and sends one ConsultarSAT to the driver, loaded inside
// this process as the diagnosis path does; when the driver takes the process down, the request's
// record must already be in the database.
#include "fiscal/driverhostclient.h"
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"
#include "orvotest.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    OrvoTest::isolate(QString::fromLocal8Bit(argv[1]));
    OrvoTest::startLog();
    DriverHostClient::setMode(DriverHostClient::Mode::InProcess);
    FiscalModule module;
    module.setDll(QString::fromLocal8Bit(argv[2]));
    QObject::connect(&module, &FiscalModule::received, &app, &QCoreApplication::quit);
    module.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    const int status = app.exec();
    Log::instance()->shutdown();
    return status;
}
