// The program's own start-up, with a main document that fails to load.
#include "app/startup.h"

int main(int argc, char** argv)
{
    return runApplication(argc, argv);
}
