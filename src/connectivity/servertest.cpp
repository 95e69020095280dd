/*
 * Checks periodically whether the CF-e web service for the stored state can be reached. A
 * repeating timer calls run(), which reads the stored state, builds its service URL, issues a GET
 * request and attaches a QReplyTimeout watchdog. The lazily created network manager sends every
 * finished reply to on_requestFinished(). That slot decides whether the server was reached,
 * updates `available`, emits checked() and frees the reply.
 */
#include "connectivity/servertest.h"

#include "connectivity/connectivitylog.h"
#include "connectivity/qreplytimeout.h"
#include "settings/register.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
bool validPort(int port)
{
    return port > 0 && port <= 65535;
}
} // namespace

ServerTest::ServerTest(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(DefaultInterval);
    connect(m_timer, &QTimer::timeout, this, &ServerTest::run);
    // The timer starts at construction, so the first attempt comes one interval later unless
    // check() is called.
    m_timer->start();
}

// Made for the first check, not with the page: a network access manager loads the network
// plugins, which the window's first frame does not need.
QNetworkAccessManager* ServerTest::manager()
{
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        // Every reply, including one closed by its watchdog, reaches the same slot.
        connect(m_manager, &QNetworkAccessManager::finished, this, &ServerTest::on_requestFinished);
    }
    return m_manager;
}

int ServerTest::interval() const
{
    return m_timer->interval();
}

QString ServerTest::serviceUrl(const QString& ufName) const
{
    if (ufName.contains(QLatin1String(" CE ")))
        return QStringLiteral("https://%1:%2/cfews/cfeServicoNacional.asmx?WSDL").arg(m_ceHost).arg(m_cePort);
    if (ufName.contains(QLatin1String(" SP ")))
        return QStringLiteral("https://%1:%2/CfeServicoNacional/CfeServicoNacional.asmx?WSDL")
            .arg(m_spHost)
            .arg(m_spPort);
    // No service for this state: the request fails at once and the service counts as unavailable.
    return QStringLiteral("https://.asmx?WSDL");
}

void ServerTest::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availableChanged(m_available);
}

void ServerTest::setSpHost(const QString& host)
{
    if (m_spHost == host)
        return;
    m_spHost = host;
    emit spHostChanged(m_spHost);
}

void ServerTest::setSpPort(int port)
{
    if (!validPort(port) || m_spPort == port)
        return;
    m_spPort = port;
    emit spPortChanged(m_spPort);
}

void ServerTest::setCeHost(const QString& host)
{
    if (m_ceHost == host)
        return;
    m_ceHost = host;
    emit ceHostChanged(m_ceHost);
}

void ServerTest::setCePort(int port)
{
    if (!validPort(port) || m_cePort == port)
        return;
    m_cePort = port;
    emit cePortChanged(m_cePort);
}

void ServerTest::setTimeLimit(int milliseconds)
{
    // The limit is passed to each new watchdog when it is created, so a change affects only
    // requests made after it.
    if (milliseconds <= 0 || m_timeLimit == milliseconds)
        return;
    m_timeLimit = milliseconds;
    emit timeLimitChanged(m_timeLimit);
}

void ServerTest::setInterval(int milliseconds)
{
    if (milliseconds <= 0 || interval() == milliseconds)
        return;
    m_timer->setInterval(milliseconds);
    emit intervalChanged(milliseconds);
}

void ServerTest::check()
{
    run();
}

void ServerTest::run()
{
    // The stored state is read again on each attempt, so a changed state takes effect at the next
    // check.
    const QString url = serviceUrl(Register::readUfFed());
    qCDebug(lcConnectivity).noquote() << Q_FUNC_INFO << url;
    // Each attempt starts a new request even if an earlier one is still running; each request has
    // its own watchdog.
    QNetworkReply* reply = manager()->get(QNetworkRequest(QUrl(url)));
    // The watchdog becomes the reply's child, so it is deleted along with the reply and needs no
    // other owner.
    new QReplyTimeout(reply, m_timeLimit);
}

void ServerTest::on_requestFinished(QNetworkReply* reply)
{
    const QString error = reply->errorString();
    qCDebug(lcConnectivity).noquote() << Q_FUNC_INFO << error;
    // A failed secure channel still means the server was reached; the error code covers a
    // translated error text that no longer says "SSL".
    const bool reached = reply->error() == QNetworkReply::NoError || error.contains(QLatin1String("SSL")) ||
                         reply->error() == QNetworkReply::SslHandshakeFailedError;
    // A reply cut off by its watchdog ends with "operation canceled" and counts as not reached.
    setAvailable(reached);
    emit checked(reached, reply->request().url().toString(), reached ? QString() : error);
    // The manager does not delete finished replies, so they are freed here, after their URL and
    // error have been read.
    reply->deleteLater();
}
