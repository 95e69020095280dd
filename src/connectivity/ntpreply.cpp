/*
 * Decodes an SNTP answer on demand from its stored bytes, with no parsing up front. Header fields
 * are read bit by bit from the first four bytes. Timestamps are read big-endian at fixed offsets
 * and turned into local times. The delay and offset combine four timestamps: request sent
 * (origin), server received, server sent, and answer read (destination). Each getter returns 0 or
 * an invalid time when the packet is too short, rather than reading past its end.
 */
#include "connectivity/ntpreply.h"

#include "connectivity/ntptimestamp.h"

#include <QtEndian>
#include <cmath>

namespace {
// Byte offsets of the reference, originate, receive and transmit timestamps in the 48-byte header.
constexpr int ReferenceOffset = 16;
constexpr int OriginateOffset = 24;
constexpr int ReceiveOffset = 32;
constexpr int TransmitOffset = 40;
} // namespace

class NtpReplyPrivate : public QSharedData
{
public:
    QByteArray packet;
    QDateTime destinationTime;
};

NtpReply::NtpReply() : d(new NtpReplyPrivate) {}

NtpReply::NtpReply(const QByteArray& packet, const QDateTime& destinationTime) : d(new NtpReplyPrivate)
{
    // Bytes past 68 are dropped, so the packet never grows beyond header plus authenticator.
    d->packet = packet.left(PacketSize);
    d->destinationTime = destinationTime;
}

NtpReply::NtpReply(const NtpReply& other) = default;
NtpReply& NtpReply::operator=(const NtpReply& other) = default;
NtpReply::~NtpReply() = default;

bool NtpReply::isNull() const
{
    return d->packet.size() < HeaderSize;
}

QByteArray NtpReply::packet() const
{
    return d->packet;
}

NtpReply::LeapIndicator NtpReply::leapIndicator() const
{
    // The leap indicator is the top two bits of byte 0. For 0x23 it is 0, the version is (0x23 >>
    // 3) & 7 = 4, and the mode is 3.
    return LeapIndicator((byteAt(0) >> 6) & 0x3);
}

int NtpReply::versionNumber() const
{
    return (byteAt(0) >> 3) & 0x7;
}

NtpReply::Mode NtpReply::mode() const
{
    return Mode(byteAt(0) & 0x7);
}

int NtpReply::stratum() const
{
    return byteAt(1);
}

qreal NtpReply::pollInterval() const
{
    // The byte is read as signed, so 0xFA becomes -6 and gives 2^-6 = 0.015625 s, and 6 gives 64
    // s.
    return std::pow(2.0, qint8(byteAt(2)));
}

qreal NtpReply::precision() const
{
    return std::pow(2.0, qint8(byteAt(3)));
}

QDateTime NtpReply::referenceTime() const
{
    return isNull() ? QDateTime() : NtpTimestamp::toDateTime(timestampAt(ReferenceOffset));
}

QDateTime NtpReply::originTime() const
{
    return isNull() ? QDateTime() : NtpTimestamp::toDateTime(timestampAt(OriginateOffset));
}

QDateTime NtpReply::receiveTime() const
{
    return isNull() ? QDateTime() : NtpTimestamp::toDateTime(timestampAt(ReceiveOffset));
}

QDateTime NtpReply::transmitTime() const
{
    return isNull() ? QDateTime() : NtpTimestamp::toDateTime(timestampAt(TransmitOffset));
}

QDateTime NtpReply::destinationTime() const
{
    return d->destinationTime;
}

qint64 NtpReply::roundTripDelay() const
{
    if (isNull())
        return 0;
    // Delay is (destination − origin) − (server transmit − server receive). For origin 1000,
    // receive 1060, transmit 1062 and destination 1022 ms, it is 22 − 2 = 20 ms.
    return originTime().msecsTo(destinationTime()) - receiveTime().msecsTo(transmitTime());
}

qint64 NtpReply::localClockOffset() const
{
    if (isNull())
        return 0;
    // Offset is the mean of (receive − origin) and (transmit − destination). With the same times,
    // (60 + 40) / 2 = 50 ms, meaning the server is ahead; integer division truncates toward zero.
    return (originTime().msecsTo(receiveTime()) + destinationTime().msecsTo(transmitTime())) / 2;
}

quint8 NtpReply::byteAt(int offset) const
{
    // Out-of-range bytes read as 0, so a default-made reply reports leap 0, version 0 and mode 0.
    return offset < d->packet.size() ? quint8(d->packet.at(offset)) : 0;
}

quint64 NtpReply::timestampAt(int offset) const
{
    // The whole 8-byte timestamp must fit; otherwise 0 is returned, and the callers guard against
    // that with isNull() first.
    if (offset + 8 > d->packet.size())
        return 0;
    return qFromBigEndian<quint64>(d->packet.constData() + offset);
}
