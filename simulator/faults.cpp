#include "faults.h"

#include "simmodule.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {
// Large enough to exercise the log page, small enough not to exhaust memory by a typo.
const int kMaxLogLines = 200000;
const int kMaxDelayMs = 600000;
} // namespace

FaultPlan FaultPlan::parse(const QString& text, const QString& function)
{
    FaultPlan plan;
    static const QRegularExpression comment(QStringLiteral("#[^\n]*"));
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QString cleaned = text;
    cleaned.remove(comment);
    const QStringList items = cleaned.split(separators);
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        const int at = item.indexOf(QLatin1Char('@'));
        if (at >= 0 && item.mid(at + 1) != function)
            continue;
        const QString fault = at >= 0 ? item.left(at) : item;
        const int equals = fault.indexOf(QLatin1Char('='));
        const QString name = fault.left(equals).toLower();
        bool ok = equals >= 0;
        const int value = ok ? fault.mid(equals + 1).toInt(&ok) : 0;
        if (name == QLatin1String("delay") && ok)
            plan.delayMs = qBound(0, value, kMaxDelayMs);
        else if (name == QLatin1String("log") && ok)
            plan.logLines = qBound(0, value, kMaxLogLines);
        else if (name == QLatin1String("empty"))
            plan.emptyAnswer = true;
        else if (name == QLatin1String("null"))
            plan.nullAnswer = true;
        else if (name == QLatin1String("malformed"))
            plan.malformed = true;
        else if (name == QLatin1String("crash"))
            plan.crash = true;
        else if (name == QLatin1String("abort"))
            plan.abort = true;
        else if (name == QLatin1String("exit"))
            plan.exitCode = equals < 0 ? 1 : ok ? qBound(0, value, 255) : 1;
    }
    return plan;
}

FaultPlan FaultPlan::current(const QString& function)
{
    if (qEnvironmentVariableIsSet("ORVO_SIM_FAULT"))
        return parse(qEnvironmentVariable("ORVO_SIM_FAULT"), function);
    QFile file(SimModule::stateFolder() + QStringLiteral("/fault"));
    if (!file.open(QIODevice::ReadOnly))
        return FaultPlan();
    return parse(QString::fromUtf8(file.read(64 * 1024)), function);
}

QByteArray FaultPlan::spoil(const QByteArray& answer) const
{
    if (emptyAnswer)
        return QByteArray();
    if (!malformed)
        return answer;
    QString text = QString::fromUtf8(answer);
    text.replace(QLatin1Char('|'), QLatin1Char(';'));
    return (QStringLiteral("#ERR#") + text.left(text.size() / 2)).toUtf8();
}

void FaultPlan::endProcessIfAsked() const
{
    std::fflush(nullptr);
    if (crash) {
        // A real invalid write, as a faulty driver makes, not a signal sent for show.
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        std::abort(); // not reached
    }
    if (abort)
        std::abort();
    if (exitCode >= 0)
        std::_Exit(exitCode);
}
