/*
 * Gives a network reply a deadline; if the reply is still running when it passes, the reply is
 * closed and scheduled for deletion.
 */
#include "connectivity/qreplytimeout.h"

#include <QNetworkReply>
#include <QTimerEvent>

QReplyTimeout::QReplyTimeout(QNetworkReply* reply, int milliseconds) : QObject(reply)
{
    // A reply that has already finished gets no timer.
    if (reply && reply->isRunning())
        m_timer.start(milliseconds, this);
}

void QReplyTimeout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    auto* reply = qobject_cast<QNetworkReply*>(parent());
    if (reply && reply->isRunning()) {
        reply->close();
        reply->deleteLater();
    }
    m_timer.stop();
}
