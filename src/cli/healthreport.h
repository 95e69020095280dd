#ifndef HEALTHREPORT_H
#define HEALTHREPORT_H

#include "health/healthverdict.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A health check's verdict for monitoring: the Nagios plugin's line with its performance data
// and exit status, and the same figures in Prometheus' text format for node_exporter's textfile
// collector. The verdict itself is the health judging the window shows.
class HealthReport
{
public:
    // The Nagios plugin convention: the exit status of the check.
    enum State
    {
        Ok = 0,
        Attention = 1,
        Critical = 2,
        Unknown = 3,
    };

    // The judging of a status answer; `up` when the module answered its status.
    static HealthReport judged(const HealthVerdict& verdict, const QString& serialNumber, const QString& returnCode,
                               bool up, const QDateTime& when);
    // A check that could not be made, and why.
    static HealthReport unknown(const QString& reason, const QString& serialNumber, const QDateTime& when);

    State state() const { return m_state; }
    QString summary() const { return m_summary; }
    const HealthVerdict& verdict() const { return m_verdict; }

    // "ORVO OK - Módulo saudável | 'certificado_dias'=120;30;-1 ...", then one line per finding.
    QString nagiosText() const;
    QString performanceData() const;
    QString prometheusText() const;
    // The verdict's JSON, with the check's state, summary, serial number and return code.
    QJsonObject json() const;

    // "ok", "atenção", "crítico", "desconhecido".
    static QString stateName(State state);

private:
    State m_state = Unknown;
    QString m_summary;
    HealthVerdict m_verdict;
    QString m_serialNumber;
    QString m_returnCode;
    bool m_up = false;
    QDateTime m_when;
};

#endif // HEALTHREPORT_H
