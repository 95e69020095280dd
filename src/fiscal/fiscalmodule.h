#ifndef FISCALMODULE_H
#define FISCALMODULE_H

#include "fiscal/icontrol.h"
#include "fiscal/logrecordflow.h"
#include "models/logrecord.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <QWeakPointer>

class QThreadPool;
class FiscalRequestRelay;
class Settings;

// What one request hands back to the GUI thread: the answer and the name of the function it
// belongs to, carried together so overlapping requests can never swap them.
struct FiscalResult
{
    QString code;
    QString payload;
    quint64 request = 0;
};
Q_DECLARE_METATYPE(FiscalResult)

// The pages' way to the fiscal module: numbers each request with a fresh session, runs the driver
// function on a worker thread of its own pool, and delivers the answer as `received`.
class FiscalModule : public IControl
{
    Q_OBJECT
    Q_PROPERTY(
        QString newActivationCode READ newActivationCode WRITE setNewActivationCode NOTIFY newActivationCodeChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber WRITE setSerialNumber NOTIFY serialNumberChanged)

public:
    using Handler = void (*)(QString payload, QString& result);

    explicit FiscalModule(QObject* parent = nullptr);
    ~FiscalModule() override;

    QString newActivationCode() const { return m_newActivationCode; }
    QString serialNumber() const { return m_serialNumber; }

    // Process-wide: the driver library path and the session counter are shared by every instance.
    static QString dllPath();
    // The one place the program sets the driver library: from now on every module uses the one
    // `settings` names, as the technician changes it.
    static void followDriverPath(const Settings* settings);
    static void setDriverPath(const QString& path);
    // Empty, with the reason in `error`, when no number could be kept for later runs.
    static QString nextSessionNumber(QString* error = nullptr);

    // The pool that runs driver calls; a call that hangs holds one of its threads and nothing else.
    static QThreadPool* pool();

    // Why the driver library at `path` cannot be used, in words for the technician; empty when it
    // can. Calls no driver function.
    Q_INVOKABLE QString checkDriver(const QString& path) const;

    // Handlers, one per driver function; each takes the full payload "session|field1|...".
    static void toActivateSat(QString payload, QString& result);
    static void toSendSaleData(QString payload, QString& result);
    static void toCancelLastSale(QString payload, QString& result);
    static void toConsultSat(QString payload, QString& result);
    static void toTestEndToEnd(QString payload, QString& result);
    static void toConsultStatusOp(QString payload, QString& result);
    static void toConsultStatusOpMFE(QString payload, QString& result);
    static void toExtractLog(QString payload, QString& result);
    static void toBlockSat(QString payload, QString& result);
    static void toUnblockSat(QString payload, QString& result);
    static void toConsultSessionNumber(QString payload, QString& result);
    static void toConsultLastFiscalSession(QString payload, QString& result);
    static void toConfigNetwork(QString payload, QString& result);
    static void toConfigNetworkMFE(QString payload, QString& result);
    static void toAssociateSignature(QString payload, QString& result);
    static void toUpdateSoftware(QString payload, QString& result);
    static void toChangeActivationCode(QString payload, QString& result);

    // The full payload with every activation code and network password replaced, fit for the log
    // and the database.
    static QString maskedPayload(int funcCode, const QString& payload);
    // Status display rows with the network passwords replaced.
    static QString maskedStatusRows(const QString& rows);

signals:
    void serialNumberChanged(QString serialNumber);
    void progressExtracLogs(double count);
    void requestTx();
    void requestRx(bool data);
    void timeout();
    void appendTable(QJsonObject obj);
    void newActivationCodeChanged(QString newActivationCode);
    // The records of `appendTable` a batch at a time, with the progress after the batch's last
    // one: for a table that takes rows in bulk (one record at a time is too slow for a long log).
    void appendRecords(LogRecords records, double progress);
    // The answer `received` carries, as it is: for a listener in C++, which needs no JSON object
    // built around a module log of up to a hundred megabytes.
    void answered(const QString& code, const QString& payload);

public slots:
    void sendMessage(const int& funcCode, const QString& data) override;
    void setDll(const QString& dllname) override;
    void setSerialNumber(const QString& serialNumber);
    void setNewActivationCode(const QString& newActivationCode);

private slots:
    void onResultModule();
    void onLogRecords(const LogRecords& records, int first, double step, double progress, const LogRecordFlowPtr& flow);

private:
    // Runs on a worker thread; `relay` carries the progress signals back to this object.
    static QString executeFunction(const int& funcCode, const QString& data, const QString& functionName,
                                   const QString& serialNumber, Handler handler, FiscalRequestRelay* relay);
    static void extractLogRecords(const QString& answer, const QString& functionName, const QString& serialNumber,
                                  FiscalRequestRelay* relay);

    QHash<int, Handler> m_handlers;
    // The log extractions still running, closed when this object goes so their workers stop.
    QVector<QWeakPointer<LogRecordFlow>> m_flows;
    quint64 m_lastRequest = 0;
    QString m_newActivationCode;
    QString m_serialNumber;
};

#endif // FISCALMODULE_H
