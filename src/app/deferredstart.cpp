#include "app/deferredstart.h"

#include "app/applog.h"
#include "app/installationid.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "network/wificonfig.h"
#include "settings/register.h"
#include "settings/secretstore.h"
#include "settings/settings.h"

#include <QDebug>
#include <QQuickWindow>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

DeferredStart::DeferredStart(QQuickWindow* window, Settings* settings, NetworkConfig* network, QObject* parent)
    : QObject(parent), m_settings(settings), m_network(network),
      m_shownCode(settings ? settings->activateCode() : QString()), m_shown(secretsOf(network))
{
    if (window) {
        // Swapped on the render thread where there is one: the work starts on this object's.
        connect(window, &QQuickWindow::frameSwapped, this, &DeferredStart::start, Qt::QueuedConnection);
    }
    QTimer::singleShot(kLatestMs, this, &DeferredStart::start);
}

DeferredStart::~DeferredStart()
{
    m_worker.waitForFinished();
}

DeferredStart::NetworkSecrets DeferredStart::secretsOf(const NetworkConfig* network)
{
    NetworkSecrets secrets;
    if (!network)
        return secrets;
    secrets.lanProxy = network->lanConfig()->proxyPassWord();
    if (network->wifiConfig()->lanConfig())
        secrets.wifiProxy = network->wifiConfig()->lanConfig()->proxyPassWord();
    secrets.wifiCode = network->wifiConfig()->code();
    secrets.cellular = network->gprsConfig()->password();
    return secrets;
}

void DeferredStart::start()
{
    if (m_started)
        return;
    m_started = true;
    const bool held = SecretStore::releaseReads();
    if (held)
        qCDebug(lcApp) << "reading the secrets kept in the system keyring";
    m_worker = QtConcurrent::run([this, held]() {
        // Nothing on the window shows it; the file is there a moment after the window.
        InstallationId::ensure();
        QString code;
        NetworkSecrets read;
        if (held) {
            code = Register::readActivationCode();
            // Read as the window's own object reads them, on this thread.
            NetworkConfig network;
            read = secretsOf(&network);
        }
        // This object outlives the worker (its destructor waits), so the call is safe to queue.
        QMetaObject::invokeMethod(
            this,
            [this, held, code, read]() {
                if (held)
                    applySecrets(code, read);
                emit secretsSettled();
            },
            Qt::QueuedConnection);
    });
}

void DeferredStart::applySecrets(const QString& code, const NetworkSecrets& read)
{
    // Only what still shows its stand-in: a value typed meanwhile is the technician's.
    if (m_settings && m_settings->activateCode() == m_shownCode)
        m_settings->setActivateCode(code);
    if (m_network) {
        const NetworkSecrets now = secretsOf(m_network);
        const NetworkSecrets& shown = m_shown;
        if (now.lanProxy == shown.lanProxy)
            m_network->lanConfig()->setProxyPassWord(read.lanProxy);
        if (m_network->wifiConfig()->lanConfig() && now.wifiProxy == shown.wifiProxy)
            m_network->wifiConfig()->lanConfig()->setProxyPassWord(read.wifiProxy);
        if (now.wifiCode == shown.wifiCode)
            m_network->wifiConfig()->setCode(read.wifiCode);
        if (now.cellular == shown.cellular)
            m_network->gprsConfig()->setPassword(read.cellular);
    }
}
