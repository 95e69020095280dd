#include "connectivity/ntptimestamp.h"

qint64 NtpTimestamp::toMSecsSinceEpoch(quint32 seconds, quint32 fraction)
{
    const quint64 fractionMs = (quint64(fraction) * 1000) >> 32;
    return qint64(seconds) * 1000 + qint64(fractionMs) - EpochOffsetMs;
}

qint64 NtpTimestamp::toMSecsSinceEpoch(quint64 timestamp)
{
    return toMSecsSinceEpoch(quint32(timestamp >> 32), quint32(timestamp & 0xFFFFFFFFu));
}

quint64 NtpTimestamp::fromMSecsSinceEpoch(qint64 msecs)
{
    const quint64 ms = quint64(msecs + EpochOffsetMs);
    const quint64 seconds = ms / 1000;
    // Rounded up, so that reading the timestamp back (which truncates) gives the same millisecond:
    // an echoed request time must not fall into the previous second.
    const quint64 fraction = (((ms % 1000) << 32) + 999) / 1000;
    return (seconds << 32) | (fraction & 0xFFFFFFFFu);
}

QDateTime NtpTimestamp::toDateTime(quint64 timestamp)
{
    return QDateTime::fromMSecsSinceEpoch(toMSecsSinceEpoch(timestamp));
}
