#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QString>
#include <QStringList>

// The program's command line, read before the application object exists so that --help and
// --version answer in a terminal without a display. Qt's own options (-platform, -style…) are
// recognised and left for the application object.
class CommandLine
{
public:
    // What the command line asks for: run the program, or end at once with `status`, after
    // printing `output` on the standard output or `error` on the standard error.
    struct Verdict
    {
        bool run = true;
        int status = 0;
        QString output;
        QString error;
    };

    // `arguments` as the process received them, the program's own name first.
    static Verdict read(const QStringList& arguments);

    // Exit status for a command line the program does not understand.
    static constexpr int kUsageError = 2;
};

#endif // COMMANDLINE_H
