#include "app/qmlregistration.h"
#include "connectivity/ntpclient.h"
#include "ntpresponder.h"

#include <QSignalSpy>
#include <QtTest>

class TestNtpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void requestPacket();
    void datagramSizes_data();
    void datagramSizes();
    void runtDoesNotHideLaterAnswer();
    void echoedRequestTime();
    void unboundSocketRefusesToSend();
};

void TestNtpClient::initTestCase()
{
    registerQmlTypes();
}

void TestNtpClient::requestPacket()
{
    const qint64 now = Q_INT64_C(1704067200250);
    const QByteArray packet = NtpClient::requestPacket(now);
    QCOMPARE(packet.size(), 48);
    QCOMPARE(quint8(packet.at(0)), quint8(0x23));
    QCOMPARE(packet.mid(1, 39), QByteArray(39, '\0'));
    QCOMPARE(qFromBigEndian<quint64>(packet.constData() + 40), NtpTimestamp::fromMSecsSinceEpoch(now));
}

void TestNtpClient::datagramSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("replies");
    QTest::addColumn<int>("kept");

    QTest::newRow("plain 48") << 48 << 1 << 48;
    QTest::newRow("with authenticator 68") << 68 << 1 << 68;
    QTest::newRow("runt 47") << 47 << 0 << 0;
    QTest::newRow("empty") << 0 << 0 << 0;
    QTest::newRow("extension fields cut at 68") << 120 << 1 << 68;
}

void TestNtpClient::datagramSizes()
{
    QFETCH(int, size);
    QFETCH(int, replies);

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    NtpResponder responder;
    responder.setCanned(NtpResponder::serverPacket(now, now, now, now, size));
    NtpClient client(QHostAddress::LocalHost, 0);
    QSignalSpy spy(&client, &NtpClient::replyReceived);

    QVERIFY(client.sendRequest(QHostAddress::LocalHost, responder.port()));
    QTRY_COMPARE(responder.requests(), 1);
    if (replies == 0) {
        // Give a wrongly accepted runt the time to come through.
        QTest::qWait(100);
        QCOMPARE(spy.count(), 0);
        return;
    }
    QTRY_COMPARE(spy.count(), replies);
    QCOMPARE(spy.at(0).at(0).value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(spy.at(0).at(1).value<quint16>(), responder.port());
    const NtpReply reply = spy.at(0).at(2).value<NtpReply>();
    QTEST(int(reply.packet().size()), "kept");
    QCOMPARE(reply.transmitTime().toMSecsSinceEpoch(), now);
}

void TestNtpClient::runtDoesNotHideLaterAnswer()
{
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress(QHostAddress::LocalHost), 0));
    NtpClient client(QHostAddress::LocalHost, 0);
    QSignalSpy spy(&client, &NtpClient::replyReceived);
    QVERIFY(client.sendRequest(QHostAddress::LocalHost, server.localPort()));
    QTRY_VERIFY(server.hasPendingDatagrams());
    QHostAddress sender;
    quint16 senderPort = 0;
    QByteArray request(48, '\0');
    server.readDatagram(request.data(), request.size(), &sender, &senderPort);

    // Both datagrams are queued before the client's socket wakes up.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    server.writeDatagram(QByteArray(47, '\x24'), sender, senderPort);
    server.writeDatagram(NtpResponder::serverPacket(now, now, now, now), sender, senderPort);
    QTRY_COMPARE(spy.count(), 1);
    QTest::qWait(50);
    QCOMPARE(spy.count(), 1);
}

void TestNtpClient::echoedRequestTime()
{
    NtpResponder responder;
    NtpClient client(QHostAddress::LocalHost, 0);
    QSignalSpy spy(&client, &NtpClient::replyReceived);
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(client.sendRequest(QHostAddress::LocalHost, responder.port()));
    QTRY_COMPARE(spy.count(), 1);
    const NtpReply reply = spy.at(0).at(2).value<NtpReply>();
    QVERIFY(reply.originTime() >= before);
    QVERIFY(reply.originTime() <= responder.lastRequestTime());
    QVERIFY(reply.destinationTime() >= responder.lastRequestTime());
    QVERIFY(reply.roundTripDelay() >= 0);
}

void TestNtpClient::unboundSocketRefusesToSend()
{
    // 192.0.2.1 (TEST-NET-1) is never an address of this machine, so the bind fails.
    NtpClient client(QHostAddress(QStringLiteral("192.0.2.1")), 0);
    QVERIFY(!client.sendRequest(QHostAddress::LocalHost, 123));
}

QTEST_GUILESS_MAIN(TestNtpClient)
#include "tst_ntpclient.moc"
