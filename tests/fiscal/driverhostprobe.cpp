// A program that reaches the substitute driver through its host the way Ativador Orvo does, prints
// the host's process id and then either ends at once or waits to be killed.
// Usage: driverhostprobe <library> end|stay
#include "fiscal/driverhostclient.h"
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    FiscalModule module;
    module.setDll(args.at(1));
    const bool stay = args.at(2) == QLatin1String("stay");
    QObject::connect(&module, &FiscalModule::received, &app, [stay](const QJsonObject& obj) {
        const QList<qint64> hosts = DriverHostClient::hostProcessIds();
        std::printf("%s\nHOST %lld\n", qPrintable(obj.value(QStringLiteral("payload")).toString()),
                    hosts.isEmpty() ? -1LL : static_cast<long long>(hosts.first()));
        std::fflush(stdout);
        if (!stay)
            QCoreApplication::quit();
    });
    module.sendMessage(FiscalCode::CONSULTAR_SAT, QString());
    return app.exec();
}
