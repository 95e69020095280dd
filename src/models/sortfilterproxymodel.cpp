/*
 * Sorts and filters a source model for QML, with roles named rather than numbered. Filtering
 * compiles the pattern (fixed text, wildcard or regular expression) into a cached Matcher, rebuilt
 * only when pattern, syntax or case sensitivity change. When no filter role is set, literal
 * searches run over a per-row cache of all role texts joined by newlines. Sorting reads per-role
 * keys cached by source row, either packed date-time numbers or text, and compares them directly
 * for flat sources. Source signals are connected ahead of the base class's, so the caches are cut
 * back to the first changed row before the base reads the source again.
 */
#include "models/sortfilterproxymodel.h"

#include <QAbstractListModel>
#include <QDate>
#include <QJSEngine>
#include <QTime>
#include <QtQml>

#include <algorithm>

// countChanged follows the proxy's own row signals, so it fires for rows the filter lets through,
// not for every source row.
SortFilterProxyModel::SortFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &SortFilterProxyModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &SortFilterProxyModel::countChanged);
    // A new or reset source changes the count too; without this a binding on it goes stale.
    connect(this, &QAbstractItemModel::modelReset, this, &SortFilterProxyModel::countChanged);
}

namespace {
// One element of a wildcard pattern: "*" any run of characters, "?" any one character,
// "[...]" a set ("[^...]" or "[!...]" the characters outside it; a "]" right after the opening
// bracket belongs to the set), anything else itself (an unclosed "[" and a lone "]" included).
struct WildcardToken
{
    // Star, Any, Set and Char stand for "*", "?", "[...]" and a literal character.
    enum Kind
    {
        Star,
        Any,
        Set,
        Char
    };
    Kind kind;
    QString text; // the set's characters, or the character
    // Set only: true when the set began with "^" or "!".
    bool negated = false;
};

// Scans left to right and turns each bracket group into one token. For example, "a[!bc]*" gives
// Char a, negated Set "bc", Star; "[]x]" gives a Set of "]x"; and "a[b" gives the three characters
// a, [ and b.
QVector<WildcardToken> wildcardTokens(const QString& wildcard)
{
    QVector<WildcardToken> tokens;
    const int n = wildcard.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = wildcard.at(i);
        if (c == QLatin1Char('*')) {
            tokens.append({WildcardToken::Star, QString()});
        } else if (c == QLatin1Char('?')) {
            tokens.append({WildcardToken::Any, QString()});
        } else if (c == QLatin1Char('[')) {
            int j = i + 1;
            // The negation mark is only recognised right after "[", so "[a!]" is a plain set of
            // "a" and "!".
            const bool negated = j < n && (wildcard.at(j) == QLatin1Char('^') || wildcard.at(j) == QLatin1Char('!'));
            if (negated)
                ++j;
            const int first = j;
            // A "]" right after the opening (or after the negation) is a member, not the close, so
            // the search for the close starts past it.
            if (j < n && wildcard.at(j) == QLatin1Char(']'))
                ++j;
            while (j < n && wildcard.at(j) != QLatin1Char(']'))
                ++j;
            // No closing bracket: the "[" alone becomes a literal and the scan goes on with the
            // character after it.
            if (j >= n) {
                tokens.append({WildcardToken::Char, QString(c)});
                continue;
            }
            const QString set = wildcard.mid(first, j - first);
            // A one-character set is how a wildcard says that character itself.
            if (!negated && set.size() == 1)
                tokens.append({WildcardToken::Char, set});
            else
                tokens.append({WildcardToken::Set, set, negated});
            // Jumps to the closing bracket; the loop's increment moves past it.
            i = j;
        } else {
            tokens.append({WildcardToken::Char, QString(c)});
        }
    }
    return tokens;
}

// The same pattern as a Perl-compatible expression that matches anywhere in a text.
QString wildcardExpression(const QVector<WildcardToken>& tokens)
{
    QString pattern;
    for (const WildcardToken& token : tokens) {
        switch (token.kind) {
        case WildcardToken::Star:
            pattern += QLatin1String(".*");
            break;
        case WildcardToken::Any:
            pattern += QLatin1Char('.');
            break;
        case WildcardToken::Char:
            pattern += QRegularExpression::escape(token.text);
            break;
        case WildcardToken::Set: {
            QString set = token.text;
            // The backslash is doubled first, so the backslashes added for brackets next are not
            // doubled in turn.
            set.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            set.replace(QLatin1Char('['), QLatin1String("\\["));
            set.replace(QLatin1Char(']'), QLatin1String("\\]"));
            // A set's own leading "^" is escaped so the expression does not read it as negation;
            // the negation, if any, is written separately just before it.
            if (set.startsWith(QLatin1Char('^')))
                set.prepend(QLatin1Char('\\'));
            pattern += QLatin1Char('[') + QLatin1String(token.negated ? "^" : "") + set + QLatin1Char(']');
            break;
        }
        }
    }
    return pattern;
}

// The text a pattern of stars around plain characters looks for; null when it is more than that.
QString wildcardLiteral(const QVector<WildcardToken>& tokens)
{
    // Leading and trailing stars only widen a search that already matches anywhere, so they are
    // set aside before the middle is checked.
    int first = 0;
    int last = tokens.size();
    while (first < last && tokens.at(first).kind == WildcardToken::Star)
        ++first;
    while (last > first && tokens.at(last - 1).kind == WildcardToken::Star)
        --last;
    // Non-null even when nothing is left, so a pattern of stars alone is a literal, not a failure.
    QString literal = QLatin1String("");
    for (int i = first; i < last; ++i) {
        if (tokens.at(i).kind != WildcardToken::Char)
            return QString();
        literal += tokens.at(i).text;
    }
    return literal;
}

// Reads count decimal digits from position from, for example "0912" at 0 with count 2 gives 9. Any
// non-digit makes the whole read -1, which the date and time checks then reject. The caller must
// ensure the characters exist.
int digitsAt(const QString& text, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i).unicode();
        // Only ASCII digits count, so other scripts' digits are not read as numbers.
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "dd/MM/yyyy hh:mm:ss" as the number yyyyMMddhhmmss; -1 for an empty text, -2 for anything
// else.
qint64 dateTimeKey(const QString& text)
{
    // An empty text is kept apart from a malformed one, because an empty field must not turn a
    // whole column into text sort.
    if (text.isEmpty())
        return -1;
    if (text.size() != 19 || text.at(2) != QLatin1Char('/') || text.at(5) != QLatin1Char('/') ||
        text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return -2;
    const int day = digitsAt(text, 0, 2);
    const int month = digitsAt(text, 3, 2);
    const int year = digitsAt(text, 6, 4);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return -2;
    // Fields are packed from year down to second, so numeric order is time order. Text order of
    // "dd/MM/yyyy" would put day 2 of month 1 after day 1 of month 12.
    return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

// A lasting empty string, so rowText can return a reference for rows it has no text for.
const QString& emptyText()
{
    static const QString empty;
    return empty;
}
} // namespace

// Lazily builds the matcher and caches it in m_matcher, which is reused while pattern, syntax and
// case sensitivity stay the same. Otherwise every row's filter call would compile the expression
// again.
const SortFilterProxyModel::Matcher& SortFilterProxyModel::matcher() const
{
    const Qt::CaseSensitivity cs = filterCaseSensitivity();
    if (m_matcher.valid && m_matcher.cs == cs && m_matcher.syntax == m_filterSyntax &&
        m_matcher.pattern == m_filterPattern)
        return m_matcher;
    Matcher fresh;
    fresh.valid = true;
    fresh.pattern = m_filterPattern;
    fresh.syntax = m_filterSyntax;
    fresh.cs = cs;

    QString expression;
    if (m_filterSyntax == FixedString) {
        fresh.kind = Matcher::Literal;
        fresh.literal = m_filterPattern;
    } else if (m_filterSyntax == Wildcard) {
        const QVector<WildcardToken> tokens = wildcardTokens(m_filterPattern);
        // A pattern of stars alone (or an empty one, since no token fails the test) matches every
        // row, with no search at all.
        const bool onlyStars = std::all_of(tokens.cbegin(), tokens.cend(),
                                           [](const WildcardToken& t) { return t.kind == WildcardToken::Star; });
        fresh.literal = wildcardLiteral(tokens);
        if (onlyStars)
            fresh.kind = Matcher::All;
        else if (!fresh.literal.isNull())
            fresh.kind = Matcher::Literal;
        else
            expression = wildcardExpression(tokens);
    } else {
        expression = m_filterPattern;
    }

    // A null expression means no regular expression is needed. Fixed strings and star-wrapped
    // literals leave it null.
    if (!expression.isNull()) {
        QRegularExpression::PatternOptions options =
            QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::DotMatchesEverythingOption;
        if (cs == Qt::CaseInsensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        fresh.expression = QRegularExpression(expression, options);
        // Compiled and optimised once here, then reused across every row.
        if (fresh.expression.isValid()) {
            fresh.kind = Matcher::Expression;
            fresh.expression.optimize();
        } else if (m_filterSyntax == Wildcard) {
            // A set the expression cannot say (a range backwards): look for the text as typed.
            fresh.kind = Matcher::Literal;
            fresh.literal = m_filterPattern;
            // The fallback drops only the outer stars; everything else, brackets included, is
            // searched for as typed.
            while (fresh.literal.startsWith(QLatin1Char('*')))
                fresh.literal.remove(0, 1);
            while (fresh.literal.endsWith(QLatin1Char('*')))
                fresh.literal.chop(1);
        } else {
            // An invalid regular expression matches no row at all.
            fresh.kind = Matcher::None;
        }
    }
    if (fresh.kind == Matcher::Literal) {
        // The searched row texts are folded when case is ignored; so is what is looked for.
        fresh.finder = cs == Qt::CaseInsensitive ? QStringMatcher(fresh.literal.toCaseFolded(), Qt::CaseSensitive)
                                                 : QStringMatcher(fresh.literal, Qt::CaseSensitive);
    }
    m_matcher = fresh;
    return m_matcher;
}

bool SortFilterProxyModel::matches(const QString& text) const
{
    const Matcher& m = matcher();
    switch (m.kind) {
    case Matcher::All:
        return true;
    case Matcher::Literal:
        // Searches here use the unfolded literal with the wanted case sensitivity. The folded
        // finder is used only against the cached row texts.
        return text.contains(m.literal, m.cs);
    case Matcher::Expression:
        return m.expression.match(text).hasMatch();
    case Matcher::None:
        break;
    }
    return false;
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
    // An object that is not an item model clears the source instead of being kept.
    setSourceModel(qobject_cast<QAbstractItemModel*>(source));
}

void SortFilterProxyModel::setSourceModel(QAbstractItemModel* model)
{
    // A binding that hands the same source again (the log page's, on every batch of rows) must
    // not reset the view and sort every row anew.
    if (model == sourceModel())
        return;
    // The previous source's cache-dropping connections go first, so a model that has been replaced
    // cannot trim the new caches.
    for (QMetaObject::Connection& connection : m_sourceConnections)
        disconnect(connection);
    forgetAll();
    if (model) {
        // Connected before the base connects its own, so what is kept of the changed rows is
        // dropped before the base reads them again.
        int k = 0;
        // Inserting at row first shifts every later row down, so cached texts and keys from first
        // on are dropped and earlier ones kept.
        m_sourceConnections[k++] = connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                           [this](const QModelIndex& parent, int first, int) {
                                               if (!parent.isValid())
                                                   forgetRowsFrom(first);
                                           });
        m_sourceConnections[k++] = connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                           [this](const QModelIndex& parent, int first, int) {
                                               if (!parent.isValid())
                                                   forgetRowsFrom(first);
                                           });
        m_sourceConnections[k++] =
            connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
                // Only the top-left row is used: everything from it on is dropped, which covers
                // the whole changed range.
                if (!topLeft.parent().isValid())
                    forgetRowsFrom(topLeft.row());
            });
        m_sourceConnections[k++] =
            connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &SortFilterProxyModel::forgetAll);
        m_sourceConnections[k++] =
            connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &SortFilterProxyModel::forgetAll);
        m_sourceConnections[k++] =
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &SortFilterProxyModel::forgetAll);
        m_sourceConnections[k++] =
            connect(model, &QAbstractItemModel::modelReset, this, &SortFilterProxyModel::forgetAll);
        m_sourceConnections[k++] =
            connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, &SortFilterProxyModel::forgetAll);
        m_sourceConnections[k++] =
            connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, &SortFilterProxyModel::forgetAll);
    }
    // A list model has no child rows, so lessThan can skip asking each index for its parent.
    m_flatSource = qobject_cast<QAbstractListModel*>(model) != nullptr;
    QSortFilterProxyModel::setSourceModel(model);
    // Role numbers belong to the source: names given before it came are looked up again.
    if (m_complete)
        resolveRoles();
}

void SortFilterProxyModel::setSortRole(const QByteArray& role)
{
    if (m_sortRole == role)
        return;
    m_sortRole = role;
    // Before the component is complete the name is only stored; componentComplete looks its number
    // up once the source is known.
    if (m_complete)
        QSortFilterProxyModel::setSortRole(roleKey(role));
}

void SortFilterProxyModel::setSortOrder(Qt::SortOrder order)
{
    // Sorting is always on column 0, since the role, not the column, selects the value.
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
    // The count is compared across the re-filter, so a binding on count learns of the change
    // whichever signals the re-filter sends.
    const int before = rowCount();
    m_filterPattern = pattern;
    m_filterSyntax = syntax;
    invalidate();
    if (rowCount() != before)
        emit countChanged();
}

QJSValue SortFilterProxyModel::get(int idx) const
{
    // Building a script object needs the engine this object lives in; outside one, an undefined
    // value is returned.
    QJSEngine* engine = qjsEngine(this);
    if (!engine)
        return QJSValue();
    QJSValue value = engine->newObject();
    // An out-of-range index gives an empty object rather than undefined.
    if (idx >= 0 && idx < count()) {
        const QHash<int, QByteArray> roles = roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            value.setProperty(QString::fromUtf8(it.value()), data(index(idx, 0), it.key()).toString());
    }
    return value;
}

// Scans the source's role table by value; a name it lacks gives -1.
int SortFilterProxyModel::roleKey(const QByteArray& name) const
{
    const QHash<int, QByteArray> roles = roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return -1;
}

QString SortFilterProxyModel::rowsText(const QStringList& roles, const QString& fieldEnd, const QString& lineEnd) const
{
    // Role names are resolved once, not per cell; an unknown name gives -1, whose cells read as
    // empty text.
    QVector<int> keys;
    for (const QString& role : roles)
        keys.append(roleKey(role.toUtf8()));
    const int rows = rowCount();
    QString text;
    // Each cell is followed by fieldEnd and each row by lineEnd, so the last field of a row also
    // has its separator. Example: after 64 rows of 6400 characters out of 10000 rows,
    // 6400*10000/64*5/4 = 1,250,000 characters are reserved, capped at 512<<20.
    for (int row = 0; row < rows; ++row) {
        const QModelIndex at = index(row, 0);
        for (int key : qAsConst(keys)) {
            text += data(at, key).toString();
            text += fieldEnd;
        }
        text += lineEnd;
        // The first rows tell how long the whole text will be; growing it step by step would
        // copy it again and again.
        if (row == 63 && rows > 64)
            text.reserve(int(qMin<qint64>(qint64(text.size()) * rows / 64 * 5 / 4, 512 << 20)));
    }
    return text;
}

QHash<int, QByteArray> SortFilterProxyModel::roleNames() const
{
    // Role names come straight from the source, so role numbers in data calls are the source's
    // own.
    if (QAbstractItemModel* model = sourceModel())
        return model->roleNames();
    return QHash<int, QByteArray>();
}

// Nothing to do when parsing starts; roles are resolved only once all properties are set.
void SortFilterProxyModel::classBegin() {}

void SortFilterProxyModel::componentComplete()
{
    // Set before resolving, so later role or source changes resolve at once.
    m_complete = true;
    resolveRoles();
}

void SortFilterProxyModel::resolveRoles()
{
    // An empty name leaves the base's current role untouched.
    if (!m_sortRole.isEmpty())
        QSortFilterProxyModel::setSortRole(roleKey(m_sortRole));
    if (!m_filterRole.isEmpty())
        QSortFilterProxyModel::setFilterRole(roleKey(m_filterRole));
}

bool SortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // An empty filter accepts every row without building a matcher.
    if (m_filterPattern.isEmpty())
        return true;
    const Matcher& m = matcher();
    if (m.kind == Matcher::All)
        return true;
    QAbstractItemModel* model = sourceModel();
    if (m_filterRole.isEmpty()) {
        // The joined row text separates roles with newlines, so a literal holding one could match
        // across two roles; such literals take the per-role path instead.
        if (m.kind == Matcher::Literal && !sourceParent.isValid() && !m.literal.contains(QLatin1Char('\n')))
            return m.finder.indexIn(rowText(sourceRow)) >= 0;
        const QModelIndex sourceIndex = model->index(sourceRow, 0, sourceParent);
        // Read on every row: a QML ListModel gains its roles as rows arrive.
        const QHash<int, QByteArray> roles = model->roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
            if (matches(model->data(sourceIndex, it.key()).toString()))
                return true;
        }
        return false;
    }
    const QModelIndex sourceIndex = model->index(sourceRow, 0, sourceParent);
    // A source row with no index is let through rather than hidden.
    if (!sourceIndex.isValid())
        return true;
    return matches(model->data(sourceIndex, QSortFilterProxyModel::filterRole()).toString());
}

const QString& SortFilterProxyModel::rowText(int sourceRow) const
{
    QAbstractItemModel* model = sourceModel();
    const Qt::CaseSensitivity cs = filterCaseSensitivity();
    // The cached texts are folded or not according to the case in use, so a change of case
    // discards them all.
    if (cs != m_rowTextCase) {
        m_rowTexts.clear();
        m_rowTextCase = cs;
    }
    if (sourceRow >= m_rowTexts.size()) {
        // Roles are sorted so the same set always gives the same join order. When the source gains
        // or loses roles, the texts are built again from the start.
        QVector<int> roles = model->roleNames().keys().toVector();
        std::sort(roles.begin(), roles.end());
        if (roles != m_rowTextRoles) {
            m_rowTexts.clear();
            m_rowTextRoles = roles;
        }
        const int rows = model->rowCount();
        m_rowTexts.reserve(rows);
        QString text;
        // Extends the cache from its end to the source's last row in one pass, so a filtered batch
        // of new rows costs only their own reads.
        for (int row = m_rowTexts.size(); row < rows; ++row) {
            const QModelIndex at = model->index(row, 0);
            text.clear();
            for (int i = 0; i < roles.size(); ++i) {
                if (i > 0)
                    text += QLatin1Char('\n');
                text += model->data(at, roles.at(i)).toString();
            }
            m_rowTexts.append(cs == Qt::CaseInsensitive ? text.toCaseFolded() : QString(text.constData(), text.size()));
        }
    }
    // A row beyond the source's count gives an empty text instead of a read past the end.
    return sourceRow < m_rowTexts.size() ? m_rowTexts.at(sourceRow) : emptyText();
}

bool SortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Asked a hundred thousand times per sort: a list's rows have no parent to ask for.
    if ((!m_flatSource && (left.parent().isValid() || right.parent().isValid())) || isSortLocaleAware())
        return QSortFilterProxyModel::lessThan(left, right);
    // The keys must reach the larger of the two rows before either can be read.
    const int last = qMax(left.row(), right.row());
    const SortKeys& keys = sortKeys(QSortFilterProxyModel::sortRole(), last);
    // A role whose keys are Other, or did not reach far enough, is compared by the base class.
    if (last < keys.size()) {
        if (keys.kind == SortKeys::Dates)
            return keys.dates.at(left.row()) < keys.dates.at(right.row());
        if (keys.kind == SortKeys::Texts)
            return keys.texts.at(left.row()) < keys.texts.at(right.row());
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

const SortFilterProxyModel::SortKeys& SortFilterProxyModel::sortKeys(int role, int sourceRow) const
{
    // Keys are kept per role and per case sensitivity, so switching between sort columns does not
    // rebuild them.
    const Qt::CaseSensitivity cs = sortCaseSensitivity();
    auto found = std::find_if(m_sortKeys.begin(), m_sortKeys.end(),
                              [role, cs](const SortKeys& k) { return k.role == role && k.cs == cs; });
    if (found == m_sortKeys.end()) {
        SortKeys fresh;
        fresh.role = role;
        fresh.cs = cs;
        m_sortKeys.append(fresh);
        found = m_sortKeys.end() - 1;
    }
    SortKeys& keys = *found;
    // Other keys are final; typed keys that already cover sourceRow are returned without reading
    // the source.
    if (keys.kind == SortKeys::Other || (keys.kind != SortKeys::Unknown && sourceRow < keys.size()))
        return keys;

    QAbstractItemModel* model = sourceModel();
    const int rows = model->rowCount();
    // Only rows after those already keyed are read, so appended rows extend the keys.
    const int from = keys.kind == SortKeys::Unknown ? 0 : keys.size();
    QVector<QString> values;
    values.reserve(rows - from);
    bool dates = true;
    for (int row = from; row < rows; ++row) {
        const QVariant value = model->data(model->index(row, 0), role);
        // Numbers and missing values compare as the base compares them.
        if (value.userType() != QMetaType::QString) {
            if (keys.kind != SortKeys::Unknown)
                scheduleResort();
            keys = SortKeys();
            keys.role = role;
            keys.cs = cs;
            keys.kind = SortKeys::Other;
            return keys;
        }
        values.append(value.toString());
        // Empty fields give -1, not -2, so they leave a column of date-times sorting as dates,
        // with empty rows first in ascending order.
        if (dates && dateTimeKey(values.last()) == -2)
            dates = false;
    }

    if (keys.kind == SortKeys::Dates && !dates) {
        // A row that is no date-time came: the whole role now sorts as text, rows already
        // placed included.
        scheduleResort();
        keys = SortKeys();
        keys.role = role;
        keys.cs = cs;
        return sortKeys(role, sourceRow);
    }
    // The first fill decides the kind: Dates if every value read is empty or a valid date-time,
    // otherwise Texts.
    if (keys.kind == SortKeys::Unknown)
        keys.kind = dates ? SortKeys::Dates : SortKeys::Texts;
    if (keys.kind == SortKeys::Dates) {
        keys.dates.reserve(rows);
        for (const QString& value : qAsConst(values))
            keys.dates.append(dateTimeKey(value));
    } else {
        keys.texts.reserve(rows);
        for (const QString& value : qAsConst(values))
            keys.texts.append(cs == Qt::CaseInsensitive ? value.toCaseFolded() : value);
    }
    return keys;
}

// Called during a sort, which must not be invalidated underneath itself. The invalidate is queued
// to run after the sort, and the pending flag merges repeated requests into one.
void SortFilterProxyModel::scheduleResort() const
{
    if (m_resortPending)
        return;
    m_resortPending = true;
    auto* self = const_cast<SortFilterProxyModel*>(this);
    QMetaObject::invokeMethod(
        self,
        [self]() {
            self->m_resortPending = false;
            self->invalidate();
        },
        Qt::QueuedConnection);
}

void SortFilterProxyModel::forgetRowsFrom(int sourceRow)
{
    // Caches keep their rows before sourceRow; only the changed row and those after it are read
    // again.
    if (sourceRow < m_rowTexts.size())
        m_rowTexts.resize(sourceRow);
    for (SortKeys& keys : m_sortKeys) {
        if (sourceRow < keys.dates.size())
            keys.dates.resize(sourceRow);
        if (sourceRow < keys.texts.size())
            keys.texts.resize(sourceRow);
    }
}

// Drops every cache together with the role lists they were built for, so the next filter or sort
// reads everything afresh.
void SortFilterProxyModel::forgetAll()
{
    m_rowTexts.clear();
    m_rowTextRoles.clear();
    m_sortKeys.clear();
}
