#include "cliprogram.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The window's names: the same settings profile and database.
    QCoreApplication::setApplicationName(QStringLiteral("Ativador Orvo"));
    QCoreApplication::setOrganizationName(QStringLiteral("NB-ORBITAL"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVO_APP_VERSION));
    QCoreApplication app(argc, argv);
    CliProgram program;
    return program.run(QCoreApplication::arguments());
}
