/*
 * Queries one NTP server periodically. A repeating request timer calls run(). run() arms a
 * single-shot timeout timer and either sends to a literal address at once or starts an
 * asynchronous name lookup that sends when it resolves. An answer stops the timeout, publishes the
 * formatted originate and reference times, and records the clock offset. That offset goes into a
 * mutex-guarded store shared by every instance, which latestClockOffset() reads along with its
 * age. If no answer arrives before the timeout interval runs out, including when the lookup fails,
 * timeout() is emitted.
 */
#include "connectivity/ntptest.h"

#include "connectivity/connectivitylog.h"
#include "connectivity/ntpclient.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QMutex>
#include <QTimer>

NtpTest::NtpTest(QObject* parent)
    : QObject(parent), m_timeoutTimer(new QTimer(this)), m_requestTimer(new QTimer(this)), m_client(new NtpClient(this))
{
    m_timeoutTimer->setSingleShot(true);
    m_timeoutTimer->setInterval(DefaultTimeoutInterval);
    connect(m_timeoutTimer, &QTimer::timeout, this, &NtpTest::onTimeout);

    // The request timer repeats and its first tick comes one interval after construction; the
    // zero-delay single shot below covers the immediate first request.
    m_requestTimer->setInterval(DefaultRequestInterval);
    connect(m_requestTimer, &QTimer::timeout, this, &NtpTest::run);
    m_requestTimer->start();

    connect(m_client, &NtpClient::replyReceived, this, &NtpTest::onReplyReceived);

    // The first request waits for the event loop, so the properties a QML document (or a test)
    // sets right after construction are already in force when it is sent.
    QTimer::singleShot(0, this, &NtpTest::run);
}

NtpTest::~NtpTest()
{
    // Abandons a pending lookup so its answer is not delivered to this object after it is gone.
    abortLookup();
}

int NtpTest::timeoutInterval() const
{
    return m_timeoutTimer->interval();
}

int NtpTest::requestInterval() const
{
    return m_requestTimer->interval();
}

void NtpTest::setReferenceTime(const QString& referenceTime)
{
    if (m_referenceTime == referenceTime)
        return;
    m_referenceTime = referenceTime;
    emit referenceTimeChanged(m_referenceTime);
}

void NtpTest::setOriginTime(const QString& originTime)
{
    if (m_originTime == originTime)
        return;
    m_originTime = originTime;
    emit originTimeChanged(m_originTime);
}

void NtpTest::setHost(const QString& host)
{
    if (m_host == host)
        return;
    m_host = host;
    emit hostChanged(m_host);
}

void NtpTest::setPort(int port)
{
    // Out-of-range ports are rejected with a debug line, and the current port is kept.
    if (port <= 0 || port > 65535) {
        qCDebug(lcConnectivity) << Q_FUNC_INFO << "port out of range" << port;
        return;
    }
    if (m_port == port)
        return;
    m_port = port;
    emit portChanged(m_port);
}

void NtpTest::setTimeoutInterval(int milliseconds)
{
    // Zero is accepted here and makes the timeout fire on the next event-loop pass after each
    // request; the request interval below must be positive.
    if (milliseconds < 0 || timeoutInterval() == milliseconds)
        return;
    m_timeoutTimer->setInterval(milliseconds);
    emit timeoutIntervalChanged(milliseconds);
}

void NtpTest::setRequestInterval(int milliseconds)
{
    if (milliseconds <= 0 || requestInterval() == milliseconds)
        return;
    m_requestTimer->setInterval(milliseconds);
    emit requestIntervalChanged(milliseconds);
}

void NtpTest::onTimeout()
{
    emit timeout();
}

void NtpTest::check()
{
    run();
}

void NtpTest::run()
{
    // The timeout is counted from the latest request, so each new request pushes back the previous
    // deadline.
    m_timeoutTimer->start();
    // Cancels any lookup still running from the previous round, so only the newest lookup can
    // trigger a send.
    abortLookup();

    QHostAddress address;
    // A literal IPv4 or IPv6 address skips name resolution.
    if (address.setAddress(m_host)) {
        send(address);
        return;
    }
    // Name resolution can take seconds; it runs off the GUI thread and answers here.
    m_lookupId = QHostInfo::lookupHost(m_host, this, SLOT(onHostLookedUp(QHostInfo)));
}

void NtpTest::onHostLookedUp(const QHostInfo& info)
{
    // An answer whose id is not the current one belongs to an aborted lookup and is ignored.
    if (info.lookupId() != m_lookupId)
        return;
    m_lookupId = -1;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        qCDebug(lcConnectivity) << Q_FUNC_INFO << info.hostName() << info.errorString();
        // Failures are only logged; the still-running timeout timer reports them through
        // timeout().
        return;
    }
    // Only the first resolved address is asked.
    send(info.addresses().constFirst());
}

void NtpTest::onReplyReceived(const QHostAddress& host, quint16 port, const NtpReply& reply)
{
    Q_UNUSED(host)
    Q_UNUSED(port)
    m_timeoutTimer->stop();
    setOriginTime(reply.originTime().toString(QString::fromLatin1(TimeFormat)));
    setReferenceTime(reply.referenceTime().toString(QString::fromLatin1(TimeFormat)));
    // A positive offset means the server's clock is ahead of this computer's.
    const qint64 offset = reply.localClockOffset();
    recordClockOffset(offset);
    emit answered(offset);
}

namespace {
// The header's check and any other share what the server last said about this computer's clock.
QMutex g_offsetLock;
QElapsedTimer g_offsetAge;
qint64 g_offsetMs = 0;
} // namespace

void NtpTest::recordClockOffset(qint64 milliseconds)
{
    // Both the store and the read take the lock, because checks in other threads share these
    // statics.
    const QMutexLocker locker(&g_offsetLock);
    g_offsetMs = milliseconds;
    g_offsetAge.start();
}

std::optional<qint64> NtpTest::latestClockOffset(int maxAgeSeconds)
{
    const QMutexLocker locker(&g_offsetLock);
    // The age is in milliseconds and the limit is widened to 64 bits before multiplying; for 600
    // s, an offset recorded more than 600000 ms ago is treated as absent, as is one never
    // recorded.
    if (!g_offsetAge.isValid() || g_offsetAge.elapsed() > qint64(maxAgeSeconds) * 1000)
        return std::nullopt;
    // Integer division truncates toward zero, so 1999 ms gives 1 s and −1500 ms gives −1 s.
    return g_offsetMs / 1000;
}

void NtpTest::send(const QHostAddress& address)
{
    if (!m_client->sendRequest(address, quint16(m_port)))
        qCDebug(lcConnectivity) << Q_FUNC_INFO << "request not sent to" << address.toString();
}

void NtpTest::abortLookup()
{
    if (m_lookupId == -1)
        return;
    QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
}
