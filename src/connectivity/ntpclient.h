#ifndef NTPCLIENT_H
#define NTPCLIENT_H

#include "connectivity/ntpreply.h"

#include <QHostAddress>
#include <QObject>

class QUdpSocket;

// Sends SNTP client requests and turns every answer that arrives into an NtpReply.
class NtpClient : public QObject
{
    Q_OBJECT
public:
    explicit NtpClient(QObject* parent = nullptr);
    NtpClient(const QHostAddress& bindAddress, quint16 bindPort, QObject* parent = nullptr);

    // False when the socket could not be bound or the datagram could not be sent.
    bool sendRequest(const QHostAddress& address, quint16 port);

    // The 48-byte client request (version 4, mode 3) stamped with the given transmit time.
    static QByteArray requestPacket(qint64 transmitMSecsSinceEpoch);

signals:
    void replyReceived(const QHostAddress& address, quint16 port, const NtpReply& reply);

private slots:
    void readPendingDatagrams();

private:
    void bind(const QHostAddress& address, quint16 port);

    QUdpSocket* m_socket = nullptr;
};

// The address travels in replyReceived, also across queued connections.
Q_DECLARE_METATYPE(QHostAddress)

#endif // NTPCLIENT_H
