#ifndef STARTUP_H
#define STARTUP_H

// The program's start-up sequence; returns the process exit status. The QML documents and
// pictures come from the resources linked into the calling executable.
int runApplication(int argc, char** argv);

#endif // STARTUP_H
