#ifndef CLIPROGRAM_H
#define CLIPROGRAM_H

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class FunctionCall;
class FunctionRequest;
class Settings;

// The program without its window: each module function, the module log and the health check as
// a command, for remote support over a shell and for monitoring. Uses the window's settings
// profile, database, driver host and single-instance guard, builds every request as the window's
// buttons do, and speaks Portuguese to the technician.
class CliProgram : public QObject
{
    Q_OBJECT

public:
    // Exit statuses: the module's verdict first, then the command line's own (sysexits values).
    enum ExitStatus
    {
        Success = 0,
        OtherAnswer = 1,
        NoAnswer = 2,
        InstanceRunning = 3,
        UsageError = 64,
        CannotWrite = 73,
        NotConfigured = 78,
    };

    explicit CliProgram(QObject* parent = nullptr);

    // Runs the command `arguments` name (the program's name first) and returns the exit status.
    // Needs a core application object; nothing of the window is made.
    int run(const QStringList& arguments);

    static QString helpText();
    static QString versionText();

private:
    struct Parsed;

    int parse(const QStringList& arguments, Parsed& parsed);
    int runFunction(const Parsed& parsed);
    int runLog(const Parsed& parsed);
    int runHealth(const Parsed& parsed);
    // Applies the options to the settings; false, with the exit status and why, when the command
    // cannot be run.
    bool prepare(const Parsed& parsed, Settings& settings, FunctionRequest& requests, int* status, QString* problem);
    // Sends one request and waits for it; the payload is the answer, or one saying why none came.
    void ask(int code, const QString& data, int limitMs, QString* payload);
    void storeAfterAnswer(const QString& function, const QString& returnCode, const FunctionCall& call,
                          Settings& settings);

    void out(const QString& text);
    void err(const QString& text);
    // A secret named "-" is read from the standard input (without echo on a terminal).
    QString readSecret(const QString& prompt);

    FunctionCall* m_call = nullptr;
};

#endif // CLIPROGRAM_H
