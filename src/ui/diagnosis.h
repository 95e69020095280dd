#ifndef DIAGNOSIS_H
#define DIAGNOSIS_H

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class DiagnosisReport;
class FiscalModule;
class FunctionRequest;
class NtpTest;
class ServerTest;
class Settings;

// Behind the "Diagnóstico" dialog: runs, one after another, Consultar, Estado Operacional and the
// NTP and tax-authority service checks, judges the module's health and gathers what a service
// report needs: the module's identity, the verdict, the status rows and each step's outcome.
class Diagnosis : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList steps READ steps NOTIFY stepsChanged)
    Q_PROPERTY(QVariantMap verdict READ verdict NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList identity READ identity NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList statusRows READ statusRows NOTIFY resultsChanged)
    // Where the checks go; tests point them at this computer.
    Q_PROPERTY(QString ntpHost READ ntpHost WRITE setNtpHost NOTIFY checksChanged)
    Q_PROPERTY(int ntpPort READ ntpPort WRITE setNtpPort NOTIFY checksChanged)
    Q_PROPERTY(QString spHost READ spHost WRITE setSpHost NOTIFY checksChanged)
    Q_PROPERTY(int spPort READ spPort WRITE setSpPort NOTIFY checksChanged)
    Q_PROPERTY(QString ceHost READ ceHost WRITE setCeHost NOTIFY checksChanged)
    Q_PROPERTY(int cePort READ cePort WRITE setCePort NOTIFY checksChanged)
    Q_PROPERTY(int checkTimeLimit READ checkTimeLimit WRITE setCheckTimeLimit NOTIFY checksChanged)

public:
    enum Step
    {
        ConsultStep,
        StatusStep,
        NtpStep,
        ServiceStep,
        StepCount
    };

    explicit Diagnosis(QObject* parent = nullptr);
    ~Diagnosis() override;

    QObject* settings() const;
    bool running() const { return m_running; }
    bool finished() const { return m_finished; }
    QVariantList steps() const { return m_steps; }
    QVariantMap verdict() const { return m_verdict; }
    QVariantList identity() const { return m_identity; }
    QVariantList statusRows() const { return m_statusRows; }
    QString ntpHost() const { return m_ntpHost; }
    int ntpPort() const { return m_ntpPort; }
    QString spHost() const { return m_spHost; }
    int spPort() const { return m_spPort; }
    QString ceHost() const { return m_ceHost; }
    int cePort() const { return m_cePort; }
    int checkTimeLimit() const { return m_checkTimeLimit; }

    // Writes the service report (PDF) into `folder`; {"ok": bool, "path": the file}.
    Q_INVOKABLE QVariantMap saveReport(const QString& folder) const;
    // The report's content as plain text (what the PDF says).
    Q_INVOKABLE QString reportText() const;

public slots:
    void setSettings(QObject* settings);
    void setNtpHost(const QString& host);
    void setNtpPort(int port);
    void setSpHost(const QString& host);
    void setSpPort(int port);
    void setCeHost(const QString& host);
    void setCePort(int port);
    void setCheckTimeLimit(int milliseconds);
    // Starts the steps anew; ignored while they run.
    void start();

signals:
    void settingsChanged(QObject* settings);
    void runningChanged(bool running);
    void stepsChanged();
    void resultsChanged();
    void checksChanged();
    // All steps are done.
    void done();

private slots:
    void onReceived(const QJsonObject& obj);

private:
    void runStep(int step);
    void setStep(int step, const QString& state, const QString& outcome, const QString& answer = QString());
    void sendRequest(int operation);
    void checkNtp();
    void checkService();
    void finish();
    DiagnosisReport report() const;
    QStringList secrets() const;

    QPointer<Settings> m_settings;
    FiscalModule* m_module = nullptr;
    FunctionRequest* m_requests = nullptr;
    NtpTest* m_ntp = nullptr;
    ServerTest* m_service = nullptr;
    int m_current = -1;
    bool m_running = false;
    bool m_finished = false;
    QVariantList m_steps;
    QVariantMap m_verdict;
    QVariantList m_identity;
    QVariantList m_statusRows;
    QString m_consultAnswer;
    QString m_statusPayload;
    QString m_statusFunction;
    std::optional<qint64> m_ntpOffset;
    QDateTime m_when;
    QString m_ntpHost;
    int m_ntpPort;
    QString m_spHost;
    int m_spPort;
    QString m_ceHost;
    int m_cePort;
    int m_checkTimeLimit = 7000;
};

#endif // DIAGNOSIS_H
