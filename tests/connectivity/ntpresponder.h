#ifndef NTPRESPONDER_H
#define NTPRESPONDER_H

#include "connectivity/ntptimestamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

// A stand-in NTP server on 127.0.0.1 that answers each request the way a test asks.
class NtpResponder
{
public:
    enum Behaviour
    {
        Echo,   // 48-byte answer; originate = the request's transmit time, the others = now
        Canned, // always the same bytes (m_canned)
        Silent, // never answers
    };

    NtpResponder()
    {
        m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { answer(); });
    }

    quint16 port() const { return m_socket.localPort(); }
    int requests() const { return m_requests; }
    QDateTime lastRequestTime() const { return m_lastRequestTime; }
    QByteArray lastRequest() const { return m_lastRequest; }

    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    void setCanned(const QByteArray& packet)
    {
        m_behaviour = Canned;
        m_canned = packet;
    }

    static void putTimestamp(QByteArray& packet, int offset, qint64 msecs)
    {
        qToBigEndian<quint64>(NtpTimestamp::fromMSecsSinceEpoch(msecs), packet.data() + offset);
    }

    // A server answer (leap 0, version 4, mode 4, stratum 2) with the four times given.
    static QByteArray serverPacket(qint64 reference, qint64 originate, qint64 receive, qint64 transmit, int size = 48)
    {
        QByteArray packet(qMax(size, 48), '\0');
        packet[0] = char(0x24);
        packet[1] = char(2);
        putTimestamp(packet, 16, reference);
        putTimestamp(packet, 24, originate);
        putTimestamp(packet, 32, receive);
        putTimestamp(packet, 40, transmit);
        return packet.left(size);
    }

private:
    void answer()
    {
        while (m_socket.hasPendingDatagrams()) {
            QByteArray request(int(m_socket.pendingDatagramSize()), '\0');
            QHostAddress sender;
            quint16 senderPort = 0;
            m_socket.readDatagram(request.data(), request.size(), &sender, &senderPort);
            ++m_requests;
            m_lastRequest = request;
            m_lastRequestTime = QDateTime::currentDateTime();
            if (m_behaviour == Silent)
                continue;
            QByteArray reply = m_canned;
            if (m_behaviour == Echo) {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                reply = serverPacket(now - 60000, 0, now, now);
                if (request.size() >= 48)
                    reply.replace(24, 8, request.mid(40, 8));
            }
            m_socket.writeDatagram(reply, sender, senderPort);
        }
    }

    QUdpSocket m_socket;
    Behaviour m_behaviour = Echo;
    QByteArray m_canned;
    QByteArray m_lastRequest;
    QDateTime m_lastRequestTime;
    int m_requests = 0;
};

#endif // NTPRESPONDER_H
