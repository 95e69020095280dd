#ifndef HEALTHJUDGE_H
#define HEALTHJUDGE_H

#include "health/healthverdict.h"
#include "health/statusfields.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Judges a module's operational status: certificate, memory, days without reaching the tax
// authority, clock, block state, environment, network, battery, power and, on an MF-e, pending
// CF-e and cellular signal. The limits come from HealthThresholds. No state, no Qt objects: the
// window, the diagnosis, its report and the command line all judge the same way.
class HealthJudge
{
public:
    // `now` is this computer's clock; `ntpOffsetSeconds` the NTP server's clock minus this
    // computer's, when the server answered (it tells which of the two clocks is wrong).
    static HealthVerdict judge(const StatusFields& status, const QDateTime& now,
                               std::optional<qint64> ntpOffsetSeconds = std::nullopt);
    // The raw driver answer or the display rows the window shows.
    static HealthVerdict judgeAnswer(const QString& answerOrRows, const QDateTime& now,
                                     std::optional<qint64> ntpOffsetSeconds = std::nullopt);

    // "10 min", "2 h 5 min", "3 dias": a span of seconds for the technician.
    static QString spanText(qint64 seconds);
    // "3,8 GB": a memory figure.
    static QString bytesText(double bytes);
};

#endif // HEALTHJUDGE_H
