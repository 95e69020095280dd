/*
 * Splits a module's status answer into fields by their place in the layout, whether it arrives as
 * the driver's pipe-separated text or as the window's JSON display rows. It also parses the dates,
 * date-times and memory sizes those fields hold. fromAnswer and fromRows both leave m_fields
 * indexed by the Field places and move any alert code to m_alertCode, so the judging reads the
 * same place either way. The parsers are static and return invalid or empty results instead of
 * failing.
 */
#include "health/statusfields.h"

#include "fiscal/statusrender.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVector>

namespace {
// Coded fields show their words with the module's own text in parenthesis: "DESBLOQUEADO (0)".
bool isCoded(int position)
{
    // Coded fields are the contiguous range OperationState (27) to Power (31); their display rows
    // carry the module's raw text in parentheses.
    return position >= StatusFields::OperationState && position <= StatusFields::Power;
}

QString rawOfShown(const QString& shown)
{
    // Text without a closing parenthesis, or without " (", is returned unchanged.
    if (!shown.endsWith(QLatin1Char(')')))
        return shown;
    const int open = shown.lastIndexOf(QStringLiteral(" ("));
    if (open < 0)
        return shown;
    // Skips " (" and drops the final ")". "DESBLOQUEADO (0)" has size 16 and open 12, so mid(14,
    // 1) gives "0".
    return shown.mid(open + 2, shown.size() - open - 3);
}

int digitsAt(const QString& text, int from, int count)
{
    // Returns -1 as soon as a character is not an ASCII digit. Callers pass only ranges inside a
    // length they have already checked.
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}
} // namespace

StatusFields StatusFields::fromAnswer(const QString& answer)
{
    StatusFields status;
    if (answer.isEmpty())
        return status;
    // Only the known fields matter; an answer of a million fields is not split whole.
    int from = 0;
    // Reads at most KnownFields + 1 pieces. The extra one lets an answer shifted by an alert code
    // still fill all 58 known places once the code is taken out.
    while (status.m_fields.size() <= KnownFields) {
        const int end = answer.indexOf(QLatin1Char('|'), from);
        // With no further '|', mid(from, -1) takes the rest of the text. An answer ending in '|'
        // therefore gets a final empty field.
        status.m_fields.append(answer.mid(from, end < 0 ? -1 : end - from));
        if (end < 0)
            break;
        from = end + 1;
    }
    // When answerHasAlertCode accepts the field at Message and the one after it, the field at
    // Message is taken out, and every later field moves back one place.
    if (answerHasAlertCode(status.value(Message), status.value(Message + 1))) {
        status.m_alertCode = status.m_fields.takeAt(Message);
    }
    // Fields past KnownFields, including the one read ahead, are dropped.
    while (status.m_fields.size() > KnownFields)
        status.m_fields.removeLast();
    return status;
}

StatusFields StatusFields::fromRows(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray())
        return fromAnswer(json);
    return fromRows(document.array());
}

StatusFields StatusFields::fromRows(const QJsonArray& rows)
{
    // A label may name two places (the battery's): rows come in field order, so the first place
    // not yet passed is the one.
    static const QHash<QString, QVector<int>> places = [] {
        QHash<QString, QVector<int>> hash;
        for (int position = 0; position < KnownFields; ++position)
            hash[statusFieldLabel(position)].append(position);
        return hash;
    }();

    StatusFields status;
    // next is one past the last place filled. A label's earlier places are skipped, which sends
    // the second battery row to its later place.
    int next = 0;
    for (const QJsonValue& item : rows) {
        const QJsonObject row = item.toObject();
        const QString name = row.value(QStringLiteral("name")).toString();
        const QString value = row.value(QStringLiteral("value")).toString();
        // The alert-code row is taken only while nothing past the field after Message has been
        // filled, which is where the raw answer has it.
        if (name == alertCodeLabel() && next <= Message + 1) {
            status.m_alertCode = value;
            continue;
        }
        const auto found = places.constFind(name);
        if (found == places.constEnd())
            continue; // unfolded network settings, the count of fields left out
        for (const int position : found.value()) {
            if (position < next)
                continue;
            // Places without a row are padded with empty strings, so each value lands at its Field
            // index.
            while (status.m_fields.size() < position)
                status.m_fields.append(QString());
            status.m_fields.append(isCoded(position) ? rawOfShown(value) : value);
            next = position + 1;
            break;
        }
    }
    return status;
}

bool StatusFields::isStatus() const
{
    // Only the exact text "10000" counts. An empty answer has no field there and gives false.
    return value(ReturnCode) == QLatin1String("10000");
}

QDateTime StatusFields::dateTime(const QString& value)
{
    const QString text = value.trimmed();
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    // Accepts 14 digits as yyyyMMddhhmmss, or 19 characters as dd/MM/yyyy hh:mm:ss with the
    // separators checked. Any other shape leaves every part at -1.
    if (text.size() == 14) {
        year = digitsAt(text, 0, 4);
        month = digitsAt(text, 4, 2);
        day = digitsAt(text, 6, 2);
        hour = digitsAt(text, 8, 2);
        minute = digitsAt(text, 10, 2);
        second = digitsAt(text, 12, 2);
    } else if (text.size() == 19 && text.at(2) == QLatin1Char('/') && text.at(5) == QLatin1Char('/') &&
               text.at(10) == QLatin1Char(' ') && text.at(13) == QLatin1Char(':') && text.at(16) == QLatin1Char(':')) {
        day = digitsAt(text, 0, 2);
        month = digitsAt(text, 3, 2);
        year = digitsAt(text, 6, 4);
        hour = digitsAt(text, 11, 2);
        minute = digitsAt(text, 14, 2);
        second = digitsAt(text, 17, 2);
    }
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    // A non-digit (-1) or an all-zero text such as "00000000000000" (year 0) fails here and gives
    // an invalid QDateTime.
    if (year < 1 || !d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t, Qt::LocalTime);
}

QDate StatusFields::date(const QString& value)
{
    const QString text = value.trimmed();
    int year = -1, month = -1, day = -1;
    if (text.size() == 8) {
        year = digitsAt(text, 0, 4);
        month = digitsAt(text, 4, 2);
        day = digitsAt(text, 6, 2);
    } else if (text.size() == 10 && text.at(2) == QLatin1Char('/') && text.at(5) == QLatin1Char('/')) {
        day = digitsAt(text, 0, 2);
        month = digitsAt(text, 3, 2);
        year = digitsAt(text, 6, 4);
    }
    const QDate d(year, month, day);
    return year >= 1 && d.isValid() ? d : QDate();
}

std::optional<double> StatusFields::bytes(const QString& value)
{
    // The number may use a comma or a dot as its decimal separator, and the unit is letters only.
    // "3,8 GB" captures "3,8" and "GB", giving 3.8 and "gb".
    static const QRegularExpression shape(QStringLiteral("^\\s*([0-9]+(?:[.,][0-9]+)?)\\s*([A-Za-z]*)\\s*$"));
    const QRegularExpressionMatch match = shape.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    QString number = match.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double amount = number.toDouble(&ok);
    if (!ok)
        return std::nullopt;

    // The unit is cut down to its prefix: a plural s, then "byte" or a single "b", then an "i".
    // "Kbytes" becomes "k", "MiB" becomes "m", and an empty unit means plain bytes.
    QString unit = match.captured(2).toLower();
    if (unit.endsWith(QLatin1Char('s')))
        unit.chop(1);
    if (unit.endsWith(QLatin1String("byte")))
        unit.chop(4);
    else if (unit.endsWith(QLatin1Char('b')))
        unit.chop(1);
    if (unit.endsWith(QLatin1Char('i')))
        unit.chop(1); // KiB, MiB
    // Prefixes are binary, so "926016 Kbytes" is 926016 × 1024 bytes. Any prefix not listed here
    // gives nothing.
    static const QHash<QString, double> scale = {
        {QString(), 1.0},
        {QStringLiteral("k"), 1024.0},
        {QStringLiteral("m"), 1024.0 * 1024.0},
        {QStringLiteral("g"), 1024.0 * 1024.0 * 1024.0},
        {QStringLiteral("t"), 1024.0 * 1024.0 * 1024.0 * 1024.0},
    };
    const auto it = scale.constFind(unit);
    if (it == scale.constEnd())
        return std::nullopt;
    return amount * it.value();
}
