#ifndef NTPTIMESTAMP_H
#define NTPTIMESTAMP_H

#include <QDateTime>
#include <QtGlobal>

// NTP's 64-bit fixed-point time: 32 bits of seconds since 1900-01-01 00:00 UTC, then 32 bits
// of fraction of a second.
class NtpTimestamp
{
public:
    // Milliseconds between 1900-01-01 and 1970-01-01.
    static constexpr qint64 EpochOffsetMs = Q_INT64_C(2208988800000);

    static qint64 toMSecsSinceEpoch(quint32 seconds, quint32 fraction);
    static qint64 toMSecsSinceEpoch(quint64 timestamp);
    static quint64 fromMSecsSinceEpoch(qint64 msecs);
    // Local date-time of a timestamp.
    static QDateTime toDateTime(quint64 timestamp);
};

#endif // NTPTIMESTAMP_H
