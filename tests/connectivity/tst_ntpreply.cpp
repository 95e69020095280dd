#include "connectivity/ntpreply.h"
#include "connectivity/ntptimestamp.h"

#include <QtEndian>
#include <QtTest>

namespace {
void putTimestamp(QByteArray& packet, int offset, qint64 msecs)
{
    qToBigEndian<quint64>(NtpTimestamp::fromMSecsSinceEpoch(msecs), packet.data() + offset);
}

QByteArray packetWithTimes(qint64 originate, qint64 receive, qint64 transmit)
{
    QByteArray packet(48, '\0');
    packet[0] = char(0x24);
    putTimestamp(packet, 24, originate);
    putTimestamp(packet, 32, receive);
    putTimestamp(packet, 40, transmit);
    return packet;
}

const qint64 Base = Q_INT64_C(1704067200000); // 2024-01-01 00:00:00 UTC
} // namespace

class TestNtpReply : public QObject
{
    Q_OBJECT
private slots:
    void toMSecs_data();
    void toMSecs();
    void fromMSecs_data();
    void fromMSecs();
    void everyMillisecondRoundTrips();
    void headerFields_data();
    void headerFields();
    void times();
    void delayAndOffset_data();
    void delayAndOffset();
    void shortPacketIsNull();
    void implicitlyShared();
};

void TestNtpReply::toMSecs_data()
{
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<quint32>("fraction");
    QTest::addColumn<qint64>("msecs");

    QTest::newRow("era start 1900") << 0u << 0u << Q_INT64_C(-2208988800000);
    QTest::newRow("unix epoch") << 0x83AA7E80u << 0u << Q_INT64_C(0);
    QTest::newRow("half second") << 0x83AA7E80u << 0x80000000u << Q_INT64_C(500);
    QTest::newRow("fraction truncates") << 0x83AA7E80u << 0xFFFFFFFFu << Q_INT64_C(999);
    QTest::newRow("2024 quarter second") << 0xE93C7F00u << 0x40000000u << Q_INT64_C(1704067200250);
}

void TestNtpReply::toMSecs()
{
    QFETCH(quint32, seconds);
    QFETCH(quint32, fraction);
    QFETCH(qint64, msecs);
    QCOMPARE(NtpTimestamp::toMSecsSinceEpoch(seconds, fraction), msecs);
    QCOMPARE(NtpTimestamp::toMSecsSinceEpoch((quint64(seconds) << 32) | fraction), msecs);
}

void TestNtpReply::fromMSecs_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<quint64>("timestamp");

    QTest::newRow("unix epoch") << Q_INT64_C(0) << (quint64(0x83AA7E80u) << 32);
    QTest::newRow("one ms") << Q_INT64_C(1) << ((quint64(0x83AA7E80u) << 32) | 0x418938u);
    QTest::newRow("999 ms") << Q_INT64_C(999) << ((quint64(0x83AA7E80u) << 32) | 0xFFBE76C9u);
    QTest::newRow("2024 quarter second") << Q_INT64_C(1704067200250) << ((quint64(0xE93C7F00u) << 32) | 0x40000000u);
}

void TestNtpReply::fromMSecs()
{
    QFETCH(qint64, msecs);
    QFETCH(quint64, timestamp);
    QCOMPARE(NtpTimestamp::fromMSecsSinceEpoch(msecs), timestamp);
    QCOMPARE(NtpTimestamp::toDateTime(timestamp).toMSecsSinceEpoch(), msecs);
}

void TestNtpReply::everyMillisecondRoundTrips()
{
    // Truncating both ways would read most times back one millisecond early.
    for (qint64 ms = Base - 1000; ms < Base + 1000; ++ms) {
        if (NtpTimestamp::toMSecsSinceEpoch(NtpTimestamp::fromMSecsSinceEpoch(ms)) != ms)
            QFAIL(qPrintable(QString::number(ms)));
    }
}

void TestNtpReply::headerFields_data()
{
    QTest::addColumn<quint8>("byte0");
    QTest::addColumn<quint8>("stratum");
    QTest::addColumn<quint8>("poll");
    QTest::addColumn<quint8>("precision");
    QTest::addColumn<int>("leap");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qreal>("pollSeconds");
    QTest::addColumn<qreal>("precisionSeconds");

    QTest::newRow("v4 server") << quint8(0x24) << quint8(2) << quint8(6) << quint8(0xEC) << int(NtpReply::NoWarning)
                               << 4 << int(NtpReply::ServerMode) << 64.0 << 1.0 / 1048576.0;
    QTest::newRow("unsynchronised v3") << quint8(0xDC) << quint8(0) << quint8(0xFF) << quint8(0) // 11 011 100
                                       << int(NtpReply::Unsynchronised) << 3 << int(NtpReply::ServerMode) << 0.5 << 1.0;
    QTest::newRow("leap 61 broadcast") << quint8(0x65) << quint8(16) << quint8(10) << quint8(0xFA) // 01 100 101
                                       << int(NtpReply::LastMinute61) << 4 << int(NtpReply::BroadcastMode) << 1024.0
                                       << 1.0 / 64.0;
}

void TestNtpReply::headerFields()
{
    QFETCH(quint8, byte0);
    QFETCH(quint8, stratum);
    QFETCH(quint8, poll);
    QFETCH(quint8, precision);

    QByteArray packet(48, '\0');
    packet[0] = char(byte0);
    packet[1] = char(stratum);
    packet[2] = char(poll);
    packet[3] = char(precision);
    const NtpReply reply(packet, QDateTime::currentDateTime());

    QTEST(int(reply.leapIndicator()), "leap");
    QTEST(reply.versionNumber(), "version");
    QTEST(int(reply.mode()), "mode");
    QCOMPARE(reply.stratum(), int(stratum));
    QTEST(reply.pollInterval(), "pollSeconds");
    QTEST(reply.precision(), "precisionSeconds");
}

void TestNtpReply::times()
{
    QByteArray packet = packetWithTimes(Base + 1000, Base + 2000, Base + 3000);
    putTimestamp(packet, 16, Base);
    const QDateTime destination = QDateTime::fromMSecsSinceEpoch(Base + 4000);
    const NtpReply reply(packet, destination);

    QCOMPARE(reply.referenceTime(), QDateTime::fromMSecsSinceEpoch(Base));
    QCOMPARE(reply.originTime(), QDateTime::fromMSecsSinceEpoch(Base + 1000));
    QCOMPARE(reply.receiveTime(), QDateTime::fromMSecsSinceEpoch(Base + 2000));
    QCOMPARE(reply.transmitTime(), QDateTime::fromMSecsSinceEpoch(Base + 3000));
    QCOMPARE(reply.destinationTime(), destination);
    QCOMPARE(reply.originTime().timeSpec(), Qt::LocalTime);
}

void TestNtpReply::delayAndOffset_data()
{
    QTest::addColumn<qint64>("originate");
    QTest::addColumn<qint64>("receive");
    QTest::addColumn<qint64>("transmit");
    QTest::addColumn<qint64>("destination");
    QTest::addColumn<qint64>("delay");
    QTest::addColumn<qint64>("offset");

    // Milliseconds after Base.
    QTest::newRow("server ahead") << qint64(0) << qint64(600) << qint64(650) << qint64(300) << qint64(250)
                                  << qint64(475);
    QTest::newRow("receive equals transmit")
        << qint64(0) << qint64(5000) << qint64(5000) << qint64(120) << qint64(120) << qint64(4940);
    QTest::newRow("negative offset rounds toward zero")
        << qint64(0) << qint64(-101) << qint64(-100) << qint64(2) << qint64(1) << qint64(-101);
    QTest::newRow("in step") << qint64(0) << qint64(10) << qint64(20) << qint64(30) << qint64(20) << qint64(0);
}

void TestNtpReply::delayAndOffset()
{
    QFETCH(qint64, originate);
    QFETCH(qint64, receive);
    QFETCH(qint64, transmit);
    QFETCH(qint64, destination);

    const NtpReply reply(packetWithTimes(Base + originate, Base + receive, Base + transmit),
                         QDateTime::fromMSecsSinceEpoch(Base + destination));
    QTEST(reply.roundTripDelay(), "delay");
    QTEST(reply.localClockOffset(), "offset");
}

void TestNtpReply::shortPacketIsNull()
{
    const NtpReply empty;
    QVERIFY(empty.isNull());
    const NtpReply runt(QByteArray(47, '\x24'), QDateTime::currentDateTime());
    QVERIFY(runt.isNull());
    QVERIFY(!runt.originTime().isValid());
    QCOMPARE(runt.roundTripDelay(), qint64(0));

    const NtpReply full(QByteArray(48, '\0'), QDateTime::currentDateTime());
    QVERIFY(!full.isNull());
    const NtpReply authenticated(QByteArray(68, '\x01'), QDateTime::currentDateTime());
    QCOMPARE(authenticated.packet().size(), 68);
    const NtpReply oversized(QByteArray(90, '\x01'), QDateTime::currentDateTime());
    QCOMPARE(oversized.packet().size(), 68);
}

void TestNtpReply::implicitlyShared()
{
    const QByteArray packet = packetWithTimes(Base, Base, Base);
    NtpReply a(packet, QDateTime::fromMSecsSinceEpoch(Base));
    NtpReply b = a;
    QCOMPARE(b.packet(), packet);
    a = NtpReply(); // b keeps its own data
    QVERIFY(a.isNull());
    QCOMPARE(b.originTime(), QDateTime::fromMSecsSinceEpoch(Base));
    QVariant v = QVariant::fromValue(b);
    QCOMPARE(v.value<NtpReply>().packet(), packet);
}

QTEST_GUILESS_MAIN(TestNtpReply)
#include "tst_ntpreply.moc"
