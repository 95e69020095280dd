#ifndef QREPLYTIMEOUT_H
#define QREPLYTIMEOUT_H

#include <QBasicTimer>
#include <QObject>

class QNetworkReply;

// Watchdog for one network request: closes the reply when it runs past its time limit, which
// ends it with "operation canceled". A child of the reply, so it goes away with it.
class QReplyTimeout : public QObject
{
    Q_OBJECT
public:
    QReplyTimeout(QNetworkReply* reply, int milliseconds);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
};

#endif // QREPLYTIMEOUT_H
