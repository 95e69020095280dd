#ifndef FISCALREQUESTRELAY_H
#define FISCALREQUESTRELAY_H

#include "fiscal/logrecordflow.h"
#include "models/logrecord.h"

#include <QObject>
#include <QString>

// Carries one request's progress from its worker thread to the FiscalModule that sent it. The
// worker emits on the relay, never on the module itself, so a page closed while a driver call
// still runs only loses the queued notifications: nothing touches the destroyed module.
class FiscalRequestRelay : public QObject
{
    Q_OBJECT
public:
    explicit FiscalRequestRelay(QObject* parent = nullptr);

    // Paces the request's module log records; travels with every batch.
    LogRecordFlowPtr logFlow() const { return m_logFlow; }
    // Whether anyone still takes the records (the module that sent the request may be gone).
    bool hasLogListener() const;

signals:
    void requestTx();
    void requestRx(bool data);
    void timeout();
    // Module log records travel to the GUI thread in batches: records first..first+n-1, with the
    // progress after record k being k * step. Waking the GUI thread once per record would cost
    // more than building the records; listeners still get one signal per record, in order.
    void logRecords(LogRecords records, int first, double step, LogRecordFlowPtr flow);
    void activationCodeChanged(QString newActivationCode);

private:
    const LogRecordFlowPtr m_logFlow;
};

#endif // FISCALREQUESTRELAY_H
