#ifndef SERVERTEST_H
#define SERVERTEST_H

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The header bar's tax-authority indicator: fetches the service description of the stored
// state's CF-e web service periodically; `available` holds whether the last attempt reached it.
class ServerTest : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available WRITE setAvailable NOTIFY availableChanged)
    Q_PROPERTY(QString spHost READ spHost WRITE setSpHost NOTIFY spHostChanged)
    Q_PROPERTY(int spPort READ spPort WRITE setSpPort NOTIFY spPortChanged)
    Q_PROPERTY(QString ceHost READ ceHost WRITE setCeHost NOTIFY ceHostChanged)
    Q_PROPERTY(int cePort READ cePort WRITE setCePort NOTIFY cePortChanged)
    Q_PROPERTY(int timeLimit READ timeLimit WRITE setTimeLimit NOTIFY timeLimitChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
public:
    static constexpr const char* DefaultSpHost = "wssatsp.fazenda.sp.gov.br";
    static constexpr const char* DefaultCeHost = "cfe.sefaz.ce.gov.br";
    static constexpr int DefaultPort = 443;
    static constexpr int DefaultTimeLimit = 7000;
    static constexpr int DefaultInterval = 10000;

    explicit ServerTest(QObject* parent = nullptr);

    bool available() const { return m_available; }
    QString spHost() const { return m_spHost; }
    int spPort() const { return m_spPort; }
    QString ceHost() const { return m_ceHost; }
    int cePort() const { return m_cePort; }
    int timeLimit() const { return m_timeLimit; }
    int interval() const;

    // The service address for a stored UF entry such as "35 - SP - SÃO PAULO".
    QString serviceUrl(const QString& ufName) const;

public slots:
    void setAvailable(bool available);
    void setSpHost(const QString& host);
    void setSpPort(int port);
    void setCeHost(const QString& host);
    void setCePort(int port);
    void setTimeLimit(int milliseconds);
    void setInterval(int milliseconds);
    // Tries the service now, not at the next period.
    void check();

signals:
    void availableChanged(bool available);
    void spHostChanged(const QString& host);
    void spPortChanged(int port);
    void ceHostChanged(const QString& host);
    void cePortChanged(int port);
    void timeLimitChanged(int milliseconds);
    void intervalChanged(int milliseconds);
    // Every attempt's outcome, also when `available` stays as it was; `detail` is the network's
    // own words for a failure.
    void checked(bool reached, const QString& url, const QString& detail);

private slots:
    void run();
    void on_requestFinished(QNetworkReply* reply);

private:
    int m_timeLimit = DefaultTimeLimit;
    QNetworkAccessManager* manager();

    QTimer* m_timer = nullptr;
    QNetworkAccessManager* m_manager = nullptr;
    bool m_available = false;
    QString m_spHost = QString::fromLatin1(DefaultSpHost);
    int m_spPort = DefaultPort;
    QString m_ceHost = QString::fromLatin1(DefaultCeHost);
    int m_cePort = DefaultPort;
};

#endif // SERVERTEST_H
