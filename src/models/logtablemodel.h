#ifndef LOGTABLEMODEL_H
#define LOGTABLEMODEL_H

#include "models/logrecord.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QJsonObject>

// The rows of the log viewer's table, in the order they came. It answers QML the way a ListModel
// of the same roles would (count, append, get, clear), and also takes the module log's records a
// batch at a time: a hundred thousand rows arrive without a hundred thousand script calls.
class LogTableModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role
    {
        SerialNumberRole = Qt::UserRole + 1,
        DateTimeRole,
        ProcessRole,
        TypeRole,
        DetailsRole,
        IdRole,
        SeqRole
    };
    Q_ENUM(Role)

    explicit LogTableModel(QObject* parent = nullptr);

    int count() const { return m_rows.size(); }
    const LogRecord& record(int row) const { return m_rows.at(row); }

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // One row, as an object keyed by role name; an empty object out of range.
    Q_INVOKABLE QJsonObject get(int row) const;

public slots:
    // One row from an object keyed by role name (other keys are ignored).
    void append(const QJsonObject& row);
    // Rows of a search of the stored log, in order.
    void appendRows(const QJsonArray& rows);
    void appendRecords(const LogRecords& records);
    void clear();

signals:
    void countChanged();

private:
    static LogRecord fromObject(const QJsonObject& row);

    LogRecords m_rows;
};

#endif // LOGTABLEMODEL_H
