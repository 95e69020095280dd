#include "cli/cliprogram.h"
#include "process/identity.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The window's names: the same settings profile and database.
    Identity::apply();
    QCoreApplication app(argc, argv);
    CliProgram program;
    return program.run(QCoreApplication::arguments());
}
