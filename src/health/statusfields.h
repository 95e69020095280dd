#ifndef STATUSFIELDS_H
#define STATUSFIELDS_H

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>

// The fields of an operational-status answer by their place in the module's layout, whether the
// answer came raw from the driver ("session|code|message|…") or as the display rows the window
// shows. An alert code some makers put before the message is set aside, so every field sits at
// its usual place.
class StatusFields
{
public:
    // Places of the fields the health judging reads.
    enum Field
    {
        Session = 0,
        ReturnCode = 1,
        Message = 2,
        SerialNumber = 5,
        NetworkStatus = 13,
        Battery = 14,
        MemoryTotal = 15,
        MemoryUsed = 16,
        CurrentTime = 17,
        SoftwareVersion = 18,
        LastCfeIssued = 20,
        LastTransmission = 23,
        LastCommunication = 24,
        CertificateIssued = 25,
        CertificateExpiry = 26,
        OperationState = 27,
        Environment = 28,
        StateCode = 29,
        MfeBattery = 30,
        Power = 31,
        ActiveChannel = 32,
        CellularSignal = 55,
        PendingCfe = 57,
        KnownFields = 58
    };

    StatusFields() = default;

    static StatusFields fromAnswer(const QString& answer);
    // From the display rows (their JSON text or array): coded values are read back from the
    // parenthesis that keeps the raw text; dates are kept as shown.
    static StatusFields fromRows(const QString& json);
    static StatusFields fromRows(const QJsonArray& rows);

    // The field at `position`; empty when the answer has none there.
    QString value(int position) const { return m_fields.value(position); }
    bool has(int position) const { return position >= 0 && position < m_fields.size(); }
    int count() const { return m_fields.size(); }
    bool isEmpty() const { return m_fields.isEmpty(); }
    QString alertCode() const { return m_alertCode; }
    // An answer with the fields only an MF-e sends.
    bool isMfe() const { return m_fields.size() > Environment; }
    // The module answered with its status (10000), not a refusal, a busy answer or a time-out.
    bool isStatus() const;

    // A module date-time as the module or the window writes it ("yyyyMMddhhmmss" or
    // "dd/MM/yyyy hh:mm:ss"), in local time; invalid for zeros, empty text or anything else.
    static QDateTime dateTime(const QString& value);
    // A module date ("yyyyMMdd" or "dd/MM/yyyy"); invalid when it is none.
    static QDate date(const QString& value);
    // A memory figure in bytes, whatever unit the module writes it in ("4 GB", "260 MB",
    // "926016 Kbytes", "1 Gbyte", a bare count of bytes…); empty when it cannot be read.
    static std::optional<double> bytes(const QString& value);

private:
    QStringList m_fields;
    QString m_alertCode;
};

#endif // STATUSFIELDS_H
