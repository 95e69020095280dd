#include "cli/cliprogram.h"
#include "process/identity.h"
#include "settings/secretstore.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The window's names: the same settings profile and database.
    Identity::apply();
    QCoreApplication app(argc, argv);
    // The window's keyring too, when this session has one.
    SecretStore::open();
    CliProgram program;
    return program.run(QCoreApplication::arguments());
}
