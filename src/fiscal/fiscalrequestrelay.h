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
    // Whether the module's listeners want each record on its own, with its progress: only then
    // are the lines counted before decoding. Set before the request starts.
    bool perRecord() const { return m_perRecord; }
    void setPerRecord(bool perRecord) { m_perRecord = perRecord; }

signals:
    void requestTx();
    void requestRx(bool data);
    void timeout();
    // Module log records travel to the GUI thread in batches: records first..first+n-1, with the
    // progress after record k being k * step when the lines were counted (step 0 when not), and
    // `progress` after the batch. Waking the GUI thread once per record would cost more than
    // building the records; listeners still get one signal per record, in order.
    void logRecords(LogRecords records, int first, double step, double progress, LogRecordFlowPtr flow);
    void activationCodeChanged(QString newActivationCode);

private:
    const LogRecordFlowPtr m_logFlow;
    bool m_perRecord = false;
};

#endif // FISCALREQUESTRELAY_H
