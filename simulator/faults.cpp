/*
 * Turns fault and profile items into a FaultPlan and applies them to one driver call. current()
 * collects the text on every call: the profile, then either ORVO_SIM_FAULT or the state folder's
 * fault file. parse() then keeps only the items meant for the calling function. The caller uses
 * the plan in two steps: endProcessIfAsked() may end the process before any answer exists, and
 * spoil() changes the answer on its way out. Only parse() writes the plan's fields; the other
 * methods just read them.
 */
#include "faults.h"

#include "simmodule.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {
// Windows-1252 from 0x80 to 0x9F (0 where the code page has no character there).
const char32_t kWindows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// What the code page cannot hold becomes "?", as in the makers' own libraries.
QByteArray toWindows1252(const QString& text)
{
    QByteArray bytes;
    // Reserved at the UTF-16 length, which is never below the code-point count, and each code
    // point yields exactly one byte.
    bytes.reserve(text.size());
    for (const uint code : text.toUcs4()) {
        char byte = '?';
        // Code points below 0x80 and from 0xA0 to 0xFF keep their value as the byte. The C1 range
        // 0x80 to 0x9F and everything above 0xFF go to the table.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            byte = char(code);
        } else {
            // For example, U+20AC is found at index 0 and becomes byte 0x80, while U+0081 matches
            // nothing and stays "?". Code 0 never reaches the search, so the table's zeros never
            // match.
            for (int i = 0; i < 32; ++i)
                if (kWindows1252High[i] == code)
                    byte = char(0x80 + i);
        }
        bytes.append(byte);
    }
    return bytes;
}

// Large enough to exercise the log page, small enough not to exhaust memory by a typo.
const int kMaxLogLines = 200000;
// 600,000 ms is ten minutes, the cap for delay= and, divided by 1000, for slow-activation=
// seconds.
const int kMaxDelayMs = 600000;
// Real units take about 40 s to activate, most of it for the certificate.
const int kActivationSeconds = 40;
const int kMaxBusyCalls = 1000000;
} // namespace

// Comments go first, then the text splits at runs of commas and blanks. A later numeric item
// overwrites an earlier one, as in "delay=5 delay=9", which gives 9. A flag, once set, stays set.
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
        // The suffix must equal the function exactly, case included. "delay=700000@ConsultarSAT"
        // gives ConsultarSAT a delay of 600,000 ms and any other function none.
        if (at >= 0 && item.mid(at + 1) != function)
            continue;
        const QString fault = at >= 0 ? item.left(at) : item;
        const int equals = fault.indexOf(QLatin1Char('='));
        // Names are lowercased, so "EMPTY" works. Without "=", left(-1) yields the whole item as
        // the name.
        const QString name = fault.left(equals).toLower();
        bool ok = equals >= 0;
        // ok is false when "=" is missing or the value is not a whole number. Items that need a
        // number are then ignored.
        const int value = ok ? fault.mid(equals + 1).toInt(&ok) : 0;
        // Exit without "=", or with a value that is not a number, gives 1. Otherwise the value is
        // clamped to 0–255. slow-activation applies only to AtivarSAT: bare, it means 40 s;
        // "slow-activation=1000" is clamped to 600 s. Either way it is raised into delayMs with
        // qMax.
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
        else if (name == QLatin1String("cp1252"))
            plan.windows1252 = true;
        else if (name == QLatin1String("status27"))
            plan.status27 = true;
        else if (name == QLatin1String("state-text"))
            plan.stateText = true;
        else if (name == QLatin1String("memory-units"))
            plan.memoryUnits = true;
        else if (name == QLatin1String("zero-dates"))
            plan.zeroDates = true;
        else if (name == QLatin1String("log-pipes"))
            plan.logPipes = true;
        else if (name == QLatin1String("log-wrapped"))
            plan.logWrapped = true;
        else if (name == QLatin1String("log-cut-utf8"))
            plan.logCutUtf8 = true;
        else if (name == QLatin1String("log-crlf"))
            plan.logCrLf = true;
        else if (name == QLatin1String("cert-expiring"))
            plan.certificateExpiring = true;
        else if (name == QLatin1String("cert-expired"))
            plan.certificateExpired = true;
        else if (name == QLatin1String("memory-full"))
            plan.memoryFull = true;
        else if (name == QLatin1String("no-communication"))
            plan.noCommunication = true;
        else if (name == QLatin1String("clock-off"))
            plan.clockOff = true;
        else if (name == QLatin1String("sefaz-blocked"))
            plan.sefazBlocked = true;
        else if (name == QLatin1String("busy") && ok)
            plan.busyCalls = qBound(0, value, kMaxBusyCalls);
        else if (name == QLatin1String("slow-activation") && (ok || equals < 0) &&
                 function == QLatin1String("AtivarSAT"))
            plan.delayMs =
                qMax(plan.delayMs, qBound(0, equals < 0 ? kActivationSeconds : value, kMaxDelayMs / 1000) * 1000);
    }
    // The whole text, profile and file stamp included, so two plans differ whenever any of it
    // changed.
    plan.origin = text;
    return plan;
}

// The stamp goes after "\n#", so parse drops it as a comment while it stays in origin. If
// ORVO_SIM_FAULT is set, even empty, the file is never read. The file is read only up to 64 KiB.
FaultPlan FaultPlan::current(const QString& function)
{
    // The profile comes first, so the faults' text and the file's time tell a new setting apart.
    QString text = qEnvironmentVariable("ORVO_SIM_PROFILE") + QLatin1Char('\n');
    if (qEnvironmentVariableIsSet("ORVO_SIM_FAULT")) {
        text += qEnvironmentVariable("ORVO_SIM_FAULT");
    } else {
        QFile file(SimModule::stateFolder() + QStringLiteral("/fault"));
        if (file.open(QIODevice::ReadOnly)) {
            const QString stamp = QString::number(QFileInfo(file).lastModified().toMSecsSinceEpoch());
            text += QString::fromUtf8(file.read(64 * 1024)) + QStringLiteral("\n#") + stamp;
        }
    }
    return parse(text, function);
}

QByteArray FaultPlan::spoil(const QByteArray& answer) const
{
    // An empty answer wins over garbling and re-encoding.
    if (emptyAnswer)
        return QByteArray();
    if (!malformed && !windows1252)
        return answer;
    QString text = QString::fromUtf8(answer);
    if (malformed) {
        text.replace(QLatin1Char('|'), QLatin1Char(';'));
        // Halving counts UTF-16 units after the replacement. For example, "a|b|cd" becomes
        // "a;b;cd" and then "#ERR#a;b".
        text = QStringLiteral("#ERR#") + text.left(text.size() / 2);
    }
    if (!windows1252)
        return text.toUtf8();
    return toWindows1252(text);
}

void FaultPlan::endProcessIfAsked() const
{
    // _Exit and a crashed process do not flush stdio buffers, and abort need not, so pending
    // output is written out first.
    std::fflush(nullptr);
    // Checked in this order: crash, then abort, then exit. With several asked for, the first one
    // ends the process.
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
