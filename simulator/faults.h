#ifndef FAULTS_H
#define FAULTS_H

// Faults asked for through the simulator's own setting: the variable ORVO_SIM_FAULT, or, when it
// is unset, a file named "fault" in the state folder (read on every call, so a running program
// can be given a fault without a restart). Items are separated by commas, blanks or lines:
//   delay=MS      every call waits MS milliseconds before answering
//   empty         every answer is an empty text
//   null          every call returns a null pointer
//   malformed     every answer is garbled (no field separators, cut short)
//   log=N         ExtrairLogs delivers a made-up log of N lines instead of the module's own
//   crash         the call dies of a segmentation fault, taking the process that loaded the driver
//   abort         the call aborts the process
//   exit[=CODE]   the call ends the process with CODE (1 when not given)
// An item followed by "@Function" applies to that function only (e.g. "empty@ConsultarSAT").
// Unknown items are ignored; "#" starts a comment up to the end of the line.
//
// Profiles make the module answer the way some real units do. They are named in ORVO_SIM_PROFILE
// (same syntax) or as items among the faults:
//   cp1252           answers in Windows-1252 instead of UTF-8
//   status27         the SAT status lacks its last field (27 fields)
//   state-text       "Estado de operação" as a word instead of its number
//   memory-units     memory as "4 GB" / "260 MB" instead of byte counts
//   zero-dates       a unit that never transmitted: its dates are all zeros
//   log-pipes        some log texts hold a "|"
//   log-wrapped      some log lines are wrapped: the rest follows on a line without time stamp
//   log-cut-utf8     some log lines hold a multibyte character cut short
//   log-crlf         the log's Base64 text is broken into lines by CR LF
//   busy=N           the next N calls answer xx098 "SAT em processamento" without doing anything
//   slow-activation  AtivarSAT takes 40 s (slow-activation=S: S seconds)
// Unhealthy units, in both status answers (the MF-e's own fields too):
//   cert-expiring    the installed certificate expires in 10 days
//   cert-expired     the installed certificate expired 3 days ago
//   memory-full      96 % of the memory used
//   no-communication 12 days without reaching the tax authority; an MF-e holds 37 CF-e unsent
//   clock-off        the module's clock 10 minutes ahead
//   sefaz-blocked    blocked by the tax authority

#include <QByteArray>
#include <QString>

struct FaultPlan
{
    int delayMs = 0;
    bool emptyAnswer = false;
    bool nullAnswer = false;
    bool malformed = false;
    int logLines = 0;
    bool crash = false;
    bool abort = false;
    int exitCode = -1; // -1: no exit asked for

    bool windows1252 = false;
    bool status27 = false;
    bool stateText = false;
    bool memoryUnits = false;
    bool zeroDates = false;
    bool logPipes = false;
    bool logWrapped = false;
    bool logCutUtf8 = false;
    bool logCrLf = false;
    int busyCalls = 0;
    bool certificateExpiring = false;
    bool certificateExpired = false;
    bool memoryFull = false;
    bool noCommunication = false;
    bool clockOff = false;
    bool sefazBlocked = false;
    // Where the items came from (their text, and the fault file's time), so that a count such as
    // busy=N starts again whenever they are given anew.
    QString origin;

    static FaultPlan parse(const QString& text, const QString& function);
    static FaultPlan current(const QString& function);
    // The answer as it reaches the caller.
    QByteArray spoil(const QByteArray& answer) const;
    // Ends the process now when a crash, an abort or an exit was asked for.
    void endProcessIfAsked() const;
};

#endif // FAULTS_H
