// The operational-status answer as a module, a broken cable or a hostile driver may send it: the
// display rows are always a JSON array of {"name", "value"} rows, whatever the text.
#include "statusrender.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QJsonDocument rows = QJsonDocument::fromJson(statusToJson(answer).toUtf8());
    if (!rows.isArray() || rows.array().isEmpty())
        std::abort();
    for (const QJsonValue& row : rows.array()) {
        const QJsonObject object = row.toObject();
        if (object.size() != 2 || !object.value(QStringLiteral("name")).isString() ||
            !object.value(QStringLiteral("value")).isString())
            std::abort();
    }
    return 0;
}
