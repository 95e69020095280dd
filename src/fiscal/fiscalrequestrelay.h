#ifndef FISCALREQUESTRELAY_H
#define FISCALREQUESTRELAY_H

#include <QJsonObject>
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

signals:
    void requestTx();
    void requestRx(bool data);
    void timeout();
    void appendTable(QJsonObject obj);
    void progressExtracLogs(double count);
    void activationCodeChanged(QString newActivationCode);
};

#endif // FISCALREQUESTRELAY_H
