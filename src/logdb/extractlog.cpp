/*
 * Holds the search rows the page edits, one JSON object each with columnName, value and symbol,
 * and on consult turns them into a single SELECT with bound values. Each setter emits a change
 * signal that is wired back to a replace slot, which writes into m_filters. consult checks every
 * row and reads through Log's connection. onParse then turns the query into row objects and emits
 * them as result.
 */
#include "logdb/extractlog.h"

#include "logdb/dbmanager.h"
#include "logdb/log.h"
#include "logdb/logdblog.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>

namespace {
const QString kColumnName = QStringLiteral("columnName");
const QString kValue = QStringLiteral("value");
const QString kSymbol = QStringLiteral("symbol");

// Only these names can reach the SQL text, since column names cannot be bound as parameters.
bool isKnownColumn(const QString& column)
{
    static const QSet<QString> columns = {
        QStringLiteral("id"),      QStringLiteral("seq"),  QStringLiteral("serialnumber"), QStringLiteral("datetime"),
        QStringLiteral("process"), QStringLiteral("type"), QStringLiteral("details")};
    return columns.contains(column);
}

bool isKnownSymbol(const QString& symbol)
{
    static const QSet<QString> symbols = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                          QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">=")};
    return symbols.contains(symbol);
}

QString indented(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}
} // namespace

ExtractLog::ExtractLog(QObject* parent) : QObject(parent)
{
    connect(this, &ExtractLog::columnNameChanged, this, &ExtractLog::replaceColumnFilter);
    connect(this, &ExtractLog::valueChanged, this, &ExtractLog::replaceValueFilter);
    // Queued: the symbol reaches m_filters only when this object's thread next handles events,
    // while column and value land at once.
    connect(this, &ExtractLog::symbolChanged, this, &ExtractLog::replaceSymbolFilter, Qt::QueuedConnection);
    // Direct: onParse runs inside consult on the calling thread, so result is emitted before
    // consult returns.
    connect(this, &ExtractLog::parseToJsonArray, this, &ExtractLog::onParse, Qt::DirectConnection);
}

void ExtractLog::addFilter()
{
    QJsonObject row;
    row.insert(kColumnName, QString());
    row.insert(kValue, QString());
    row.insert(kSymbol, QString());
    m_filters.append(row);
    qCDebug(lcLogDb).noquote() << Q_FUNC_INFO << indented(m_filters);
}

void ExtractLog::removeFilter(int index)
{
    qCDebug(lcLogDb) << Q_FUNC_INFO << index;
    if (index >= 0 && index < m_filters.size())
        m_filters.removeAt(index);
}

void ExtractLog::setColumnName(int index, const QString& columnName)
{
    // The call is skipped only when the same text comes again for the selected row. A different
    // row always emits, e.g. setColumnName(2, "type") while row 0 is selected.
    if (columnName == m_lastColumnName && index == m_currentIndex)
        return;
    m_lastColumnName = columnName;
    emit columnNameChanged(index, columnName);
}

void ExtractLog::setValue(int index, const QString& value)
{
    if (value == m_lastValue && index == m_currentIndex)
        return;
    m_lastValue = value;
    emit valueChanged(index, value);
}

void ExtractLog::setSymbol(int index, const QString& symbol)
{
    if (symbol == m_lastSymbol && index == m_currentIndex)
        return;
    m_lastSymbol = symbol;
    emit symbolChanged(index, symbol);
}

void ExtractLog::setIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit indexChanged(index);
}

void ExtractLog::replaceFilter(int index, const QString& key, const QString& text)
{
    // An index outside the rows changes nothing, so a setter for a removed row is dropped without
    // notice.
    if (index < 0 || index >= m_filters.size())
        return;
    QJsonObject row = m_filters.at(index).toObject();
    row.insert(key, text);
    m_filters.replace(index, row);
}

void ExtractLog::replaceColumnFilter(int index, const QString& columnName)
{
    qCDebug(lcLogDb) << Q_FUNC_INFO << index;
    replaceFilter(index, kColumnName, columnName);
    qCDebug(lcLogDb).noquote() << QString::fromUtf8(QJsonDocument(m_filters).toJson(QJsonDocument::Compact));
}

void ExtractLog::replaceValueFilter(int index, const QString& value)
{
    qCDebug(lcLogDb) << Q_FUNC_INFO << index;
    replaceFilter(index, kValue, value);
    qCDebug(lcLogDb).noquote() << QString::fromUtf8(QJsonDocument(m_filters).toJson(QJsonDocument::Compact));
}

void ExtractLog::replaceSymbolFilter(int index, const QString& symbol)
{
    qCDebug(lcLogDb) << Q_FUNC_INFO << index;
    replaceFilter(index, kSymbol, symbol);
    qCDebug(lcLogDb).noquote() << QString::fromUtf8(QJsonDocument(m_filters).toJson(QJsonDocument::Compact));
}

void ExtractLog::consult()
{
    qCDebug(lcLogDb) << Q_FUNC_INFO;
    // The table name is fetched again on each search.
    m_tableName = Log::instance()->getTableByName(DbManager::ExtrairLogsTable);

    QString condition;
    QVariantList values;
    for (const QJsonValue& entry : qAsConst(m_filters)) {
        const QJsonObject row = entry.toObject();
        const QString column = row.value(kColumnName).toString();
        const QString symbol = row.value(kSymbol).toString();
        // Anything else (a row never filled included) is no search: the answer is empty.
        if (!isKnownColumn(column) || !isKnownSymbol(symbol)) {
            qCDebug(lcLogDb) << Q_FUNC_INFO << "filter rejected:" << column << symbol;
            emit result(QJsonArray());
            return;
        }
        if (!condition.isEmpty())
            condition += QStringLiteral(" AND ");
        // Each accepted row adds e.g. "type = ?", joined by AND, so two rows give "type = ? AND
        // process <> ?", with the values in row order.
        condition += column + QLatin1Char(' ') + symbol + QStringLiteral(" ?");
        // The value is bound as text, whatever the column.
        values << row.value(kValue).toString();
    }
    // Checked after the filters, so a rejected row and a missing table both give an empty array.
    if (m_tableName.isEmpty()) {
        emit result(QJsonArray());
        return;
    }
    // With no filter rows at all, every row of the table is selected.
    const QString sql = condition.isEmpty() ? QStringLiteral("SELECT * FROM %1").arg(m_tableName)
                                            : QStringLiteral("SELECT * FROM %1 WHERE %2").arg(m_tableName, condition);
    qCDebug(lcLogDb) << Q_FUNC_INFO << sql << values;
    emit parseToJsonArray(Log::instance()->getResult(sql, values));
}

void ExtractLog::onParse(QSqlQuery query)
{
    qCDebug(lcLogDb) << Q_FUNC_INFO << QThread::currentThreadId();
    QJsonArray rows;
    while (query.next()) {
        rows.append(DbManager::rowObject(query));
        // Pauses 1 ms after each thousand rows read, e.g. at rows 1000 and 2000, giving up the CPU
        // during a long read.
        if (rows.size() % 1000 == 0)
            QThread::msleep(1);
    }
    qCDebug(lcLogDb) << Q_FUNC_INFO << "Database ExtractLog count" << rows.size();
    emit result(rows);
}
