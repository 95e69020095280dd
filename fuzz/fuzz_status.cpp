// The operational-status answer as a module, a broken cable or a hostile driver may send it: the
// display rows are always a JSON array of {"name", "value"} rows, at least one for each of the
// session, the code and the message, whatever the text; and the health judging of the answer and
// of its rows always ends with a verdict.
#include "fiscal/statusrender.h"
#include "health/healthjudge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString json = statusToJson(answer);
    const QJsonDocument rows = QJsonDocument::fromJson(json.toUtf8());
    if (!rows.isArray() || rows.array().isEmpty())
        std::abort();
    // Every answer shows at least its session, its code and its message.
    if (rows.array().size() < qMin(3, int(answer.count(QLatin1Char('|'))) + 1))
        std::abort();
    for (const QJsonValue& row : rows.array()) {
        const QJsonObject object = row.toObject();
        if (object.size() != 2 || !object.value(QStringLiteral("name")).isString() ||
            !object.value(QStringLiteral("value")).isString())
            std::abort();
    }
    static const QDateTime now(QDate(2026, 12, 13), QTime(10, 0, 0));
    for (const QString& form : {answer, json}) {
        const HealthVerdict verdict = HealthJudge::judgeAnswer(form, now, qint64(-90));
        if (verdict.findings.isEmpty())
            std::abort();
    }
    return 0;
}
