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

    static FaultPlan parse(const QString& text, const QString& function);
    static FaultPlan current(const QString& function);
    // The answer as it reaches the caller.
    QByteArray spoil(const QByteArray& answer) const;
    // Ends the process now when a crash, an abort or an exit was asked for.
    void endProcessIfAsked() const;
};

#endif // FAULTS_H
