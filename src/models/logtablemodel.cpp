/*
 * Holds the log table's rows as a flat list model whose roles are a record's fields. Rows come one
 * at a time as JSON objects (append), as a JSON array (appendRows) or as ready records; all three
 * funnel into appendRecords, which emits one insert for the whole batch and then countChanged.
 * data and get read the same fields by role, get keying them by role name. clear resets the model
 * and empties the storage.
 */
#include "models/logtablemodel.h"

#include <QJsonValue>

namespace {
// Non-string JSON values, such as numbers, are turned into their variant text. A missing key gives
// an undefined value, whose variant is invalid, so the field becomes an empty string.
QString text(const QJsonValue& value)
{
    return value.isString() ? value.toString() : value.toVariant().toString();
}
} // namespace

LogTableModel::LogTableModel(QObject* parent) : QAbstractListModel(parent) {}

// A sort asks for two indexes per comparison, a million times: answered here without the
// virtual calls of the general check.
QModelIndex LogTableModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 of a top-level row within range has an index. Anything else is invalid, which
    // data then rejects.
    if (parent.isValid() || column != 0 || row < 0 || row >= m_rows.size())
        return QModelIndex();
    return createIndex(row, column);
}

int LogTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const
{
    // A row past the end can come from an index made before a clear, so it is checked again here.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() != 0)
        return QVariant();
    const LogRecord& r = m_rows.at(index.row());
    switch (role) {
    case SerialNumberRole:
        return r.serialnumber;
    case DateTimeRole:
        return r.datetime;
    case ProcessRole:
        return r.process;
    case TypeRole:
        return r.type;
    case DetailsRole:
    // Plain display reads the details text, so a view without named roles shows the message.
    case Qt::DisplayRole:
        return r.details;
    case IdRole:
        return r.id;
    case SeqRole:
        return r.seq;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> LogTableModel::roleNames() const
{
    // Built once and shared by every call, so get and views receive the same table without
    // rebuilding it.
    static const QHash<int, QByteArray> names = {{SerialNumberRole, "serialnumber"},
                                                 {DateTimeRole, "datetime"},
                                                 {ProcessRole, "process"},
                                                 {TypeRole, "type"},
                                                 {DetailsRole, "details"},
                                                 {IdRole, "id"},
                                                 {SeqRole, "seq"}};
    return names;
}

QJsonObject LogTableModel::get(int row) const
{
    QJsonObject obj;
    if (row < 0 || row >= m_rows.size())
        return obj;
    // Every role name becomes a key, so the object has all seven fields even when they are empty.
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        obj.insert(QString::fromLatin1(it.value()), data(index(row), it.key()).toString());
    return obj;
}

LogRecord LogTableModel::fromObject(const QJsonObject& row)
{
    // Keys are the role names, so get's output fed back through append gives an equal record.
    LogRecord r;
    r.serialnumber = text(row.value(QStringLiteral("serialnumber")));
    r.datetime = text(row.value(QStringLiteral("datetime")));
    r.process = text(row.value(QStringLiteral("process")));
    r.type = text(row.value(QStringLiteral("type")));
    r.details = text(row.value(QStringLiteral("details")));
    r.id = text(row.value(QStringLiteral("id")));
    r.seq = text(row.value(QStringLiteral("seq")));
    return r;
}

void LogTableModel::append(const QJsonObject& row)
{
    appendRecords(LogRecords{fromObject(row)});
}

void LogTableModel::appendRows(const QJsonArray& rows)
{
    LogRecords records;
    records.reserve(rows.size());
    // A non-object entry turns into an empty object, and so into a row of empty fields rather than
    // being skipped.
    for (const QJsonValue& row : rows)
        records.append(fromObject(row.toObject()));
    appendRecords(records);
}

void LogTableModel::appendRecords(const LogRecords& records)
{
    // An empty batch sends no signals, since an insert of first > last rows would be malformed.
    if (records.isEmpty())
        return;
    // The new rows take positions count..count+n-1: with 10 rows held and 5 arriving, rows 10 to
    // 14 are announced.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + records.size() - 1);
    m_rows += records;
    endInsertRows();
    emit countChanged();
}

void LogTableModel::clear()
{
    // Already empty: no reset and no countChanged, so views keep their state.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows = LogRecords();
    endResetModel();
    emit countChanged();
}
