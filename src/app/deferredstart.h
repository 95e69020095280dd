#ifndef DEFERREDSTART_H
#define DEFERREDSTART_H

#include <QFuture>
#include <QObject>
#include <QString>

class NetworkConfig;
class QQuickWindow;
class Settings;

// Start-up work the window's first frame does not need, done once that frame is shown (or after
// `kLatestMs` when no frame comes, as with a window that starts hidden).
//
// The secrets the window shows were read before it without waiting for the keyring (reads held):
// here they are read again on a worker thread, where the keyring may take its time (each call
// bounded, a banner on failure as for any read), and a value the technician has not changed since
// is replaced by the keyring's. The machine's installation identifier is made or read there too.
class DeferredStart : public QObject
{
    Q_OBJECT
public:
    static const int kLatestMs = 3000;

    // Made once `settings` and `network` have been read and before the technician can type: what
    // they show then are the stand-ins the keyring's values may replace.
    DeferredStart(QQuickWindow* window, Settings* settings, NetworkConfig* network, QObject* parent = nullptr);
    // Waits for the worker: what it hands back must not reach objects that are gone.
    ~DeferredStart() override;

    // Starts the work now, once: at the first frame, or when a test asks.
    void start();

signals:
    // The worker has ended and the secrets read again have been applied (also when none was held).
    void secretsSettled();

private:
    struct NetworkSecrets
    {
        QString lanProxy;
        QString wifiProxy;
        QString wifiCode;
        QString cellular;
    };
    static NetworkSecrets secretsOf(const NetworkConfig* network);
    void applySecrets(const QString& code, const NetworkSecrets& read);

    Settings* m_settings = nullptr;
    NetworkConfig* m_network = nullptr;
    QString m_shownCode;
    NetworkSecrets m_shown;
    bool m_started = false;
    QFuture<void> m_worker;
};

#endif // DEFERREDSTART_H
