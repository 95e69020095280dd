#include "sortfilterproxymodel.h"

#include <QJSEngine>
#include <QtQml>

SortFilterProxyModel::SortFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &SortFilterProxyModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &SortFilterProxyModel::countChanged);
    // A new or reset source changes the count too; without this a binding on it goes stale.
    connect(this, &QAbstractItemModel::modelReset, this, &SortFilterProxyModel::countChanged);
}

namespace {
// QRegExp wildcard syntax ('*', '?', '[...]' sets) as a Perl-compatible expression with the same
// meaning when searched for anywhere in a text.
QString wildcardToPattern(const QString& wildcard)
{
    QString pattern;
    const int n = wildcard.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = wildcard.at(i);
        if (c == QLatin1Char('*')) {
            pattern += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            pattern += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            const int close = wildcard.indexOf(QLatin1Char(']'), i + 2);
            if (close < 0) {
                pattern += QLatin1String("\\[");
                continue;
            }
            QString set = wildcard.mid(i + 1, close - i - 1);
            if (set.startsWith(QLatin1Char('!')))
                set[0] = QLatin1Char('^');
            set.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            pattern += QLatin1Char('[') + set + QLatin1Char(']');
            i = close;
        } else {
            pattern += QRegularExpression::escape(QString(c));
        }
    }
    return pattern;
}
} // namespace

const SortFilterProxyModel::Matcher& SortFilterProxyModel::matcher() const
{
    const Qt::CaseSensitivity cs = filterCaseSensitivity();
    if (m_matcher.valid && m_matcher.cs == cs && m_matcher.syntax == m_filterSyntax &&
        m_matcher.pattern == m_filterPattern)
        return m_matcher;
    const QRegExp current(m_filterPattern, cs, static_cast<QRegExp::PatternSyntax>(m_filterSyntax));
    Matcher fresh;
    fresh.valid = true;
    fresh.pattern = m_filterPattern;
    fresh.syntax = m_filterSyntax;
    fresh.source = current;
    fresh.cs = cs;
    QString pattern;
    switch (current.patternSyntax()) {
    case QRegExp::FixedString:
        fresh.fixed = true;
        fresh.text = current.pattern();
        break;
    case QRegExp::Wildcard:
        pattern = wildcardToPattern(current.pattern());
        break;
    case QRegExp::RegExp:
    case QRegExp::RegExp2:
        pattern = current.pattern();
        break;
    default:
        break; // other syntaxes are matched by QRegExp itself
    }
    if (!fresh.fixed && !pattern.isNull()) {
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (fresh.cs == Qt::CaseInsensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        fresh.expression = QRegularExpression(pattern, options);
        fresh.compiled = fresh.expression.isValid();
        if (fresh.compiled)
            fresh.expression.optimize();
    }
    m_matcher = fresh;
    return m_matcher;
}

bool SortFilterProxyModel::matches(const QString& text) const
{
    const Matcher& m = matcher();
    if (m.fixed)
        return text.contains(m.text, m.cs);
    if (m.compiled)
        return m.expression.match(text).hasMatch();
    return text.contains(m.source);
}

int SortFilterProxyModel::count() const
{
    return rowCount();
}

QObject* SortFilterProxyModel::source() const
{
    return sourceModel();
}

void SortFilterProxyModel::setSource(QObject* source)
{
    setSourceModel(qobject_cast<QAbstractItemModel*>(source));
}

void SortFilterProxyModel::setSortRole(const QByteArray& role)
{
    if (m_sortRole == role)
        return;
    m_sortRole = role;
    if (m_complete)
        QSortFilterProxyModel::setSortRole(roleKey(role));
}

void SortFilterProxyModel::setSortOrder(Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(0, order);
}

void SortFilterProxyModel::setFilterRole(const QByteArray& role)
{
    if (m_filterRole == role)
        return;
    m_filterRole = role;
    if (m_complete)
        QSortFilterProxyModel::setFilterRole(roleKey(role));
}

QString SortFilterProxyModel::filterString() const
{
    return m_filterPattern;
}

void SortFilterProxyModel::setFilterString(const QString& filter)
{
    applyFilter(filter, m_filterSyntax);
}

SortFilterProxyModel::FilterSyntax SortFilterProxyModel::filterSyntax() const
{
    return m_filterSyntax;
}

void SortFilterProxyModel::setFilterSyntax(FilterSyntax syntax)
{
    applyFilter(m_filterPattern, syntax);
}

void SortFilterProxyModel::applyFilter(const QString& pattern, FilterSyntax syntax)
{
    if (pattern == m_filterPattern && syntax == m_filterSyntax)
        return;
    const int before = rowCount();
    m_filterPattern = pattern;
    m_filterSyntax = syntax;
    invalidate();
    if (rowCount() != before)
        emit countChanged();
}

QJSValue SortFilterProxyModel::get(int idx) const
{
    QJSEngine* engine = qjsEngine(this);
    if (!engine)
        return QJSValue();
    QJSValue value = engine->newObject();
    if (idx >= 0 && idx < count()) {
        const QHash<int, QByteArray> roles = roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            value.setProperty(QString::fromUtf8(it.value()), data(index(idx, 0), it.key()).toString());
    }
    return value;
}

int SortFilterProxyModel::roleKey(const QByteArray& name) const
{
    const QHash<int, QByteArray> roles = roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return -1;
}

QHash<int, QByteArray> SortFilterProxyModel::roleNames() const
{
    if (QAbstractItemModel* model = sourceModel())
        return model->roleNames();
    return QHash<int, QByteArray>();
}

void SortFilterProxyModel::classBegin() {}

void SortFilterProxyModel::componentComplete()
{
    m_complete = true;
    if (!m_sortRole.isEmpty())
        QSortFilterProxyModel::setSortRole(roleKey(m_sortRole));
    if (!m_filterRole.isEmpty())
        QSortFilterProxyModel::setFilterRole(roleKey(m_filterRole));
}

bool SortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_filterPattern.isEmpty())
        return true;
    QAbstractItemModel* model = sourceModel();
    const QModelIndex sourceIndex = model->index(sourceRow, 0, sourceParent);
    if (m_filterRole.isEmpty()) {
        // Read on every row: a QML ListModel gains its roles as rows arrive.
        const QHash<int, QByteArray> roles = model->roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
            if (matches(model->data(sourceIndex, it.key()).toString()))
                return true;
        }
        return false;
    }
    if (!sourceIndex.isValid())
        return true;
    return matches(model->data(sourceIndex, QSortFilterProxyModel::filterRole()).toString());
}
