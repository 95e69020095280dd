#ifndef FUNCTIONCALL_H
#define FUNCTIONCALL_H

#include "models/logrecord.h"

#include <QObject>
#include <QString>

class FiscalModule;
class QEventLoop;

// One request to the module made from a command: sent through the window's own module control,
// waited for on an event loop of its own, within an optional limit.
class FunctionCall : public QObject
{
    Q_OBJECT

public:
    explicit FunctionCall(QObject* parent = nullptr);

    // The driver library and the serial number the module log's records carry.
    void setDll(const QString& path);
    void setSerialNumber(const QString& serialNumber);

    // Sends the request and returns once it is answered, `limitMs` have passed (0: no limit) or
    // `interrupt` was called. True when the answer came.
    bool run(int code, const QString& data, int limitMs = 0);

    QString function() const { return m_function; }
    QString payload() const { return m_payload; }
    // The code a successful change of the activation code put in force; empty otherwise.
    QString newActivationCode() const { return m_newActivationCode; }
    // Whether the last run ended by `interrupt` rather than by its answer or its limit.
    bool interrupted() const { return m_interrupted; }

signals:
    // The module log's records, a batch at a time, while an extraction runs.
    void logRecords(const LogRecords& records);

public slots:
    void interrupt();

private:
    FiscalModule* m_module;
    QEventLoop* m_loop = nullptr;
    QString m_function;
    QString m_payload;
    QString m_newActivationCode;
    bool m_answered = false;
    bool m_interrupted = false;
};

#endif // FUNCTIONCALL_H
