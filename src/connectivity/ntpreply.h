#ifndef NTPREPLY_H
#define NTPREPLY_H

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QSharedDataPointer>

class NtpReplyPrivate;

// One server answer as received: the raw packet (48 bytes, or 68 with the authenticator) and
// the local time it was read. Implicitly shared, so it travels cheaply by value in signals.
class NtpReply
{
public:
    enum LeapIndicator
    {
        NoWarning = 0,
        LastMinute61 = 1,
        LastMinute59 = 2,
        Unsynchronised = 3
    };
    enum Mode
    {
        ReservedMode = 0,
        SymmetricActiveMode = 1,
        SymmetricPassiveMode = 2,
        ClientMode = 3,
        ServerMode = 4,
        BroadcastMode = 5,
        ControlMode = 6,
        PrivateMode = 7
    };

    static constexpr int HeaderSize = 48;
    static constexpr int PacketSize = 68;

    NtpReply();
    NtpReply(const QByteArray& packet, const QDateTime& destinationTime);
    NtpReply(const NtpReply& other);
    NtpReply& operator=(const NtpReply& other);
    ~NtpReply();

    // A default-made reply, or one built from fewer than 48 bytes, carries no answer.
    bool isNull() const;
    QByteArray packet() const;

    LeapIndicator leapIndicator() const;
    int versionNumber() const;
    Mode mode() const;
    int stratum() const;
    // Seconds, from the signed power-of-two exponents of the packet.
    qreal pollInterval() const;
    qreal precision() const;

    QDateTime referenceTime() const;
    QDateTime originTime() const;
    QDateTime receiveTime() const;
    QDateTime transmitTime() const;
    QDateTime destinationTime() const;

    qint64 roundTripDelay() const;
    qint64 localClockOffset() const;

private:
    quint8 byteAt(int offset) const;
    quint64 timestampAt(int offset) const;

    QSharedDataPointer<NtpReplyPrivate> d;
};

Q_DECLARE_METATYPE(NtpReply)

#endif // NTPREPLY_H
