#ifndef NTPTEST_H
#define NTPTEST_H

#include "connectivity/ntpreply.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <optional>

class NtpClient;
class QHostInfo;
class QTimer;

// The header bar's time-source indicator: asks one NTP server periodically and publishes the
// reference and originate times of each answer, or signals timeout() when none comes.
class NtpTest : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString referenceTime READ referenceTime WRITE setReferenceTime NOTIFY referenceTimeChanged)
    Q_PROPERTY(QString originTime READ originTime WRITE setOriginTime NOTIFY originTimeChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(int timeoutInterval READ timeoutInterval WRITE setTimeoutInterval NOTIFY timeoutIntervalChanged)
    Q_PROPERTY(int requestInterval READ requestInterval WRITE setRequestInterval NOTIFY requestIntervalChanged)
public:
    static constexpr const char* DefaultHost = "pool.ntp.br";
    static constexpr int DefaultPort = 123;
    static constexpr int DefaultTimeoutInterval = 7000;
    static constexpr int DefaultRequestInterval = 10000;
    static constexpr const char* TimeFormat = "hh:mm:ss dd/MM/yyyy";

    explicit NtpTest(QObject* parent = nullptr);
    ~NtpTest() override;

    QString referenceTime() const { return m_referenceTime; }
    QString originTime() const { return m_originTime; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    int timeoutInterval() const;
    int requestInterval() const;

    // True from the start of a host-name lookup until its answer arrives.
    bool isResolving() const { return m_lookupId != -1; }

    // The NTP server's clock minus this computer's, in seconds, from the latest answer any check
    // of this program received within `maxAgeSeconds`; empty when there was none.
    static std::optional<qint64> latestClockOffset(int maxAgeSeconds = 600);
    // Records an answer's offset (milliseconds) as the latest.
    static void recordClockOffset(qint64 milliseconds);

public slots:
    void setReferenceTime(const QString& referenceTime);
    void setOriginTime(const QString& originTime);
    void setHost(const QString& host);
    void setPort(int port);
    void setTimeoutInterval(int milliseconds);
    void setRequestInterval(int milliseconds);
    void onTimeout();
    // Asks the server now, not at the next period.
    void check();

signals:
    void referenceTimeChanged(const QString& referenceTime);
    void originTimeChanged(const QString& originTime);
    void hostChanged(const QString& host);
    void portChanged(int port);
    void timeoutIntervalChanged(int milliseconds);
    void requestIntervalChanged(int milliseconds);
    void timeout();
    // Every answer of the server: its clock minus this computer's, in milliseconds.
    void answered(qint64 clockOffsetMs);

private slots:
    void run();
    void onHostLookedUp(const QHostInfo& info);
    void onReplyReceived(const QHostAddress& host, quint16 port, const NtpReply& reply);

private:
    void send(const QHostAddress& address);
    void abortLookup();

    QTimer* m_timeoutTimer = nullptr;
    QTimer* m_requestTimer = nullptr;
    NtpClient* m_client = nullptr;
    QString m_referenceTime;
    QString m_originTime;
    QString m_host = QString::fromLatin1(DefaultHost);
    int m_port = DefaultPort;
    int m_lookupId = -1;
};

#endif // NTPTEST_H
