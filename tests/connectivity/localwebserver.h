#ifndef LOCALWEBSERVER_H
#define LOCALWEBSERVER_H

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

// A web server on 127.0.0.1 for the service check: answers every GET with a small WSDL, or
// accepts connections and never says a word. With a certificate it speaks TLS.
class LocalWebServer : public QTcpServer
{
public:
    enum Behaviour
    {
        Answer,
        Hang
    };

    explicit LocalWebServer(Behaviour behaviour = Answer) : m_behaviour(behaviour)
    {
        listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    void setTls(const QSslCertificate& certificate, const QSslKey& key)
    {
        m_certificate = certificate;
        m_key = key;
    }

    int connections() const { return m_connections; }
    QList<QByteArray> requestLines() const { return m_requestLines; }
    int answers() const { return m_answers; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++m_connections;
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { onData(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (!m_certificate.isNull()) {
            socket->setLocalCertificate(m_certificate);
            socket->setPrivateKey(m_key);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            socket->startServerEncryption();
        }
    }

private:
    void onData(QSslSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (m_behaviour == Hang || !buffer.contains("\r\n\r\n"))
            return;
        m_requestLines.append(buffer.left(buffer.indexOf("\r\n")));
        buffer.clear();
        const QByteArray body = "<?xml version=\"1.0\"?><definitions/>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        ++m_answers;
    }

    Behaviour m_behaviour;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QSslSocket*, QByteArray> m_buffers;
    QList<QByteArray> m_requestLines;
    int m_connections = 0;
    int m_answers = 0;
};

#endif // LOCALWEBSERVER_H
