/*
 * Builds the text of a healthy module's status answer, pinned to a fixed local time so that ages
 * and offsets derived in tests come out exact. answer() lays out the fields in order, appends the
 * extra fields of an MF-e answer when asked, then overwrites the positions given in `changes`.
 * stamp() and day() produce the two time formats the answer uses.
 */
#ifndef HEALTHFIXTURE_H
#define HEALTHFIXTURE_H

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

// A healthy module's status answer as of `now`, with the fields a case changes.
namespace HealthFixture {
// A fixed instant rather than the clock, so every figure derived from it, such as days to expiry
// or hours since communication, is the same on every run.
inline QDateTime now()
{
    return QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0), Qt::LocalTime);
}

inline QString stamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyyMMddhhmmss"));
}

inline QString day(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// Memory is 1 GB used of 4 GB (25 %); last transmission and communication are one hour before
// now(); the certificate runs from a year before to two years after.
inline QString answer(const QMap<int, QString>& changes = {}, bool mfe = false)
{
    const QDateTime at = now();
    QStringList fields = {QStringLiteral("000100"),
                          QStringLiteral("10000"),
                          QStringLiteral("Resposta com sucesso"),
                          QString(),
                          QString(),
                          QStringLiteral("900004019"),
                          QStringLiteral("DHCP"),
                          QStringLiteral("192.168.0.10"),
                          QStringLiteral("00:11:22:33:44:55"),
                          QStringLiteral("255.255.255.0"),
                          QStringLiteral("192.168.0.1"),
                          QStringLiteral("8.8.8.8"),
                          QStringLiteral("8.8.4.4"),
                          QStringLiteral("CONECTADO"),
                          QStringLiteral("ALTO"),
                          QStringLiteral("4 GB"),
                          QStringLiteral("1 GB"),
                          stamp(at),
                          QStringLiteral("01.00.00"),
                          QStringLiteral("00.07"),
                          QStringLiteral("CFe35191211111111111111591234567890001384369"),
                          QStringLiteral("CFe35191211111111111111591234567890000010000"),
                          QStringLiteral("CFe35191211111111111111591234567890001384369"),
                          stamp(at.addSecs(-3600)),
                          stamp(at.addSecs(-3600)),
                          day(at.date().addYears(-1)),
                          day(at.date().addYears(2)),
                          QStringLiteral("0")};
    // MF-e adds five fields after the 28 base ones, pads with empty fields up to 55, then adds
    // three more: 58 fields, positions 0 to 57.
    if (mfe) {
        fields << QStringLiteral("1") << QStringLiteral("23") << QStringLiteral("3") << QStringLiteral("1")
               << QStringLiteral("ETHE");
        while (fields.size() < 55)
            fields << QString();
        fields << QStringLiteral("20") << QString() << QStringLiteral("0");
    }
    // Keys at or beyond the field count are ignored, so a change aimed at an MF-e position does
    // nothing in a plain answer.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        if (it.key() < fields.size())
            fields[it.key()] = it.value();
    return fields.join(QLatin1Char('|'));
}
} // namespace HealthFixture

#endif // HEALTHFIXTURE_H
