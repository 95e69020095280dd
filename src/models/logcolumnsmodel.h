#ifndef LOGCOLUMNSMODEL_H
#define LOGCOLUMNSMODEL_H

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVector>

// A list model's roles as the columns of a table: column c of row r shows role `roles[c]` of row
// r of the source, so a table view can show the log's rows (sorted and filtered by a proxy)
// without copying them. The columns' titles are the horizontal header data.
class LogColumnsModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList titles READ titles WRITE setTitles NOTIFY titlesChanged)

public:
    explicit LogColumnsModel(QObject* parent = nullptr);

    QAbstractItemModel* sourceModel() const { return m_source; }
    void setSourceModel(QAbstractItemModel* source);

    // The role shown in each column, by name.
    QList<QByteArray> roles() const { return m_roleNames; }
    void setRoles(const QList<QByteArray>& roles);

    QStringList titles() const { return m_titles; }
    void setTitles(const QStringList& titles);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void titlesChanged();

private:
    void resolveRoles();

    QPointer<QAbstractItemModel> m_source;
    QList<QByteArray> m_roleNames;
    QVector<int> m_roles;
    QStringList m_titles;
    QList<QMetaObject::Connection> m_connections;
};

#endif // LOGCOLUMNSMODEL_H
