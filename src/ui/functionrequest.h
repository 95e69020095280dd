#ifndef FUNCTIONREQUEST_H
#define FUNCTIONREQUEST_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class NetworkConfig;
class Settings;

// What each button of the functions page sends: the function code and the "|"-separated data,
// built from the module settings and the network configuration at the moment of pressing. A
// request that cannot be sent for the configured state comes back with the reason instead.
class FunctionRequest : public QObject
{
    Q_OBJECT
    // g_settings and g_network.
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QObject* network READ network WRITE setNetwork NOTIFY networkChanged)
    // What keeps the functions from reaching a module at all (no driver, no serial number), as
    // one sentence; empty once both are there.
    Q_PROPERTY(QString missingSetup READ missingSetup NOTIFY missingSetupChanged)

public:
    // The page's buttons, in grid order.
    enum Operation
    {
        Activate,
        ChangeCode,
        ConfigureNetwork,
        Consult,
        OperationalStatus,
        EndToEnd,
        Link,
        Block,
        Unblock,
        Update,
        SessionQuery,
        LastFiscalSession
    };
    Q_ENUM(Operation)

    // A module that is not activated yet takes any eight characters as its code.
    static const QString kPlaceholderCode;

    explicit FunctionRequest(QObject* parent = nullptr);

    QObject* settings() const;
    QObject* network() const;
    QString missingSetup() const;

    // {"code": function code, "data": text, "refusal": why it cannot be sent (empty when it can)}.
    Q_INVOKABLE QVariantMap build(int operation) const;
    // The change of the activation code; `typeText` is the chosen entry ("1 - ...", "2 - ...").
    Q_INVOKABLE QVariantMap changeCode(const QString& typeText, const QString& newCode,
                                       const QString& confirmation) const;
    // The code the status and network functions send: the real one only once activated, or the
    // one named for these requests.
    Q_INVOKABLE QString accessCode() const;
    // What keeps the three codes of the change-code dialog from being sent; empty when nothing.
    Q_INVOKABLE QString changeCodeProblem(const QString& current, const QString& newCode,
                                          const QString& confirmation) const;
    // The look-up of session `session`'s answer (the page's button asks for the session before).
    Q_INVOKABLE QVariantMap sessionQuery(int session) const;

    // A code named for these requests (the command line's option) is sent by every function,
    // activated or not; empty goes back to the stored settings.
    void setAccessCode(const QString& code);

signals:
    void settingsChanged(QObject* settings);
    void networkChanged(QObject* network);
    void missingSetupChanged();

public slots:
    void setSettings(QObject* settings);
    void setNetwork(QObject* network);

private:
    QVariantMap request(int code, const QString& data) const;
    QVariantMap refused(const QString& operationName) const;
    QVariantMap unfit(const QString& reason) const;
    static QString codeProblem(const QString& code);
    // A network text that would cut the request: the first one found, in words.
    QString networkProblem() const;

    QPointer<Settings> m_settings;
    QPointer<NetworkConfig> m_network;
    QString m_accessCode;
};

#endif // FUNCTIONREQUEST_H
