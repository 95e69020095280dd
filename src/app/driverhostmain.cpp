/*
 * Runs the driver host server as its own executable.
 */
#include "fiscal/driverhostserver.h"

int main(int argc, char** argv)
{
    return DriverHostServer::main(argc, argv);
}
