/*
 * Wraps one UDP socket in an SNTP client. The constructor binds the socket, and sendRequest()
 * stamps a request with the current time and sends it. readPendingDatagrams() runs on readyRead
 * and turns each datagram of at least a header's length into an NtpReply, stamped with the moment
 * it was read. Replies are not matched to requests: every datagram arriving on the bound port is
 * emitted, whoever sent it.
 */
#include "connectivity/ntpclient.h"

#include "connectivity/connectivitylog.h"
#include "connectivity/ntptimestamp.h"

#include <QDebug>
#include <QUdpSocket>
#include <QtEndian>

// Any interface and port 0, so the system picks a free local port.
NtpClient::NtpClient(QObject* parent) : NtpClient(QHostAddress::Any, 0, parent) {}

NtpClient::NtpClient(const QHostAddress& bindAddress, quint16 bindPort, QObject* parent)
    : QObject(parent), m_socket(new QUdpSocket(this))
{
    // A failed bind is only logged; sendRequest() then sees the socket is not in BoundState and
    // refuses to send.
    bind(bindAddress, bindPort);
    connect(m_socket, &QUdpSocket::readyRead, this, &NtpClient::readPendingDatagrams);
}

void NtpClient::bind(const QHostAddress& address, quint16 port)
{
    if (!m_socket->bind(address, port))
        qCDebug(lcConnectivity) << Q_FUNC_INFO << "bind" << address.toString() << port << m_socket->errorString();
}

QByteArray NtpClient::requestPacket(qint64 transmitMSecsSinceEpoch)
{
    uchar packet[NtpReply::HeaderSize] = {};
    packet[0] = 0x23; // leap 0, version 4, mode 3 (client)
    // The transmit time goes at offset 40; a server echoes it back as the originate timestamp,
    // which NtpReply::originTime() reads to compute delay and offset.
    qToBigEndian<quint64>(NtpTimestamp::fromMSecsSinceEpoch(transmitMSecsSinceEpoch), packet + 40);
    return QByteArray(reinterpret_cast<const char*>(packet), NtpReply::HeaderSize);
}

bool NtpClient::sendRequest(const QHostAddress& address, quint16 port)
{
    if (m_socket->state() != QAbstractSocket::BoundState) {
        qCDebug(lcConnectivity) << Q_FUNC_INFO << "socket not bound";
        return false;
    }
    const QByteArray packet = requestPacket(QDateTime::currentMSecsSinceEpoch());
    const qint64 written = m_socket->writeDatagram(packet, address, port);
    if (written != packet.size()) {
        qCDebug(lcConnectivity) << Q_FUNC_INFO << "send to" << address.toString() << port << m_socket->errorString();
        return false;
    }
    return true;
}

void NtpClient::readPendingDatagrams()
{
    while (m_socket->hasPendingDatagrams()) {
        // The buffer holds at most 68 bytes, so a longer datagram is cut to that length and the
        // rest of it is lost.
        QByteArray buffer(NtpReply::PacketSize, '\0');
        QHostAddress address;
        quint16 port = 0;
        const qint64 size = m_socket->readDatagram(buffer.data(), buffer.size(), &address, &port);
        if (size < 0) {
            qCDebug(lcConnectivity) << Q_FUNC_INFO << "read" << m_socket->errorString();
            break;
        }
        // A runt ends this wake-up; the socket notifier fires again for anything still queued.
        if (size < NtpReply::HeaderSize) {
            qCDebug(lcConnectivity) << Q_FUNC_INFO << "datagram too short" << size << "from" << address.toString();
            break;
        }
        buffer.truncate(int(size));
        // The destination time is taken here, right after the read, so the delay and offset
        // include as little local handling time as possible.
        emit replyReceived(address, port, NtpReply(buffer, QDateTime::currentDateTime()));
    }
}
