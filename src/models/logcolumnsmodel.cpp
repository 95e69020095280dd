/*
 * Presents each top-level row of a source model as a table row whose columns are chosen source
 * roles, given by name. setSourceModel ties the source's row, data, layout, move and reset signals
 * to this model's own: inserts and removes pass through row for row, while layout changes, moves
 * and resets become a full reset. resolveRoles turns the role names into the source's role
 * numbers. It runs inside the reset that follows a new source, new roles, a source reset or a
 * layout change, so views read again with current numbers. Cells and headers are given as display
 * text.
 */
#include "models/logcolumnsmodel.h"

LogColumnsModel::LogColumnsModel(QObject* parent) : QAbstractTableModel(parent) {}

void LogColumnsModel::setSourceModel(QAbstractItemModel* source)
{
    // Handing the same source again does nothing, so a repeated binding causes no reset.
    if (source == m_source)
        return;
    beginResetModel();
    // The previous source's connections are cut first, so its signals can no longer open or close
    // changes on this model.
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        // Rows that come and go are passed on as such: a table being filled row by row must not
        // rebuild what it already shows.
        m_connections << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                 [this](const QModelIndex& parent, int first, int last) {
                                     // Child rows have no place in a flat table, so only top-level
                                     // changes are passed on.
                                     if (!parent.isValid())
                                         beginInsertRows(QModelIndex(), first, last);
                                 });
        m_connections << connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
            if (!parent.isValid())
                endInsertRows();
        });
        m_connections << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 [this](const QModelIndex& parent, int first, int last) {
                                     if (!parent.isValid())
                                         beginRemoveRows(QModelIndex(), first, last);
                                 });
        m_connections << connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
            if (!parent.isValid())
                endRemoveRows();
        });
        m_connections << connect(source, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                     // A change to any role of rows a..b marks every column of
                                     // those rows, because a column cannot tell which role it
                                     // shows from the source's signal. With no columns there is no
                                     // valid index to send.
                                     if (columnCount() > 0)
                                         emit dataChanged(index(topLeft.row(), 0),
                                                          index(bottomRight.row(), columnCount() - 1));
                                 });
        // A new order or a new filter moves every row: the table lays out anew.
        m_connections << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                                 [this]() { beginResetModel(); });
        // Role names are looked up again before the reset ends, because the source may number its
        // roles differently after a new layout.
        m_connections << connect(source, &QAbstractItemModel::layoutChanged, this, [this]() {
            resolveRoles();
            endResetModel();
        });
        m_connections << connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
                                 [this]() { beginResetModel(); });
        m_connections << connect(source, &QAbstractItemModel::rowsMoved, this, [this]() { endResetModel(); });
        m_connections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                                 [this]() { beginResetModel(); });
        m_connections << connect(source, &QAbstractItemModel::modelReset, this, [this]() {
            resolveRoles();
            endResetModel();
        });
    }
    // Runs even without a source, and then leaves every column unresolved (-1).
    resolveRoles();
    endResetModel();
}

void LogColumnsModel::setRoles(const QList<QByteArray>& roles)
{
    beginResetModel();
    m_roleNames = roles;
    resolveRoles();
    endResetModel();
}

void LogColumnsModel::resolveRoles()
{
    m_roles.clear();
    // A name the source lacks resolves to -1. The column keeps its place and shows empty text.
    const QHash<int, QByteArray> names = m_source ? m_source->roleNames() : QHash<int, QByteArray>();
    for (const QByteArray& name : qAsConst(m_roleNames))
        m_roles.append(names.key(name, -1));
}

void LogColumnsModel::setTitles(const QStringList& titles)
{
    if (titles == m_titles)
        return;
    m_titles = titles;
    emit titlesChanged();
    // Only existing columns are announced, from 0 to the last role; with no columns there is
    // nothing to repaint.
    if (!m_roles.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, m_roles.size() - 1);
}

int LogColumnsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int LogColumnsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_roles.size();
}

QVariant LogColumnsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !m_source || !index.isValid() || index.column() >= m_roles.size())
        return QVariant();
    const int sourceRole = m_roles.at(index.column());
    // An unresolved column gives an empty string rather than an invalid value, so a delegate never
    // sees undefined.
    if (sourceRole < 0)
        return QString();
    // The source is flat: every role lives at column 0 of the row, and the value is turned into
    // text.
    return m_source->data(m_source->index(index.row(), 0), sourceRole).toString();
}

QVariant LogColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_titles.value(section);
    // Vertical headers are 1-based row numbers: section 0 shows 1.
    return section + 1;
}

QHash<int, QByteArray> LogColumnsModel::roleNames() const
{
    // One role is exposed, so a QML delegate reads every cell as "display".
    return {{Qt::DisplayRole, "display"}};
}
