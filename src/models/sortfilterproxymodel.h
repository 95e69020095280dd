#ifndef SORTFILTERPROXYMODEL_H
#define SORTFILTERPROXYMODEL_H

#include <QByteArray>
#include <QJSValue>
#include <QQmlParserStatus>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStringMatcher>
#include <QVector>

// Sorting and filtering of any item model by role names, for QML. Role names given before the
// source model exists take effect when the QML object is complete.
//
// A role whose values all read as "dd/MM/yyyy hh:mm:ss" (or are empty) sorts chronologically,
// empty values first in ascending order; other text roles sort as text.
//
// Both are built for a hundred thousand rows: sort keys and the searched text of each row are
// read from the source once and kept until the source changes them.
class SortFilterProxyModel : public QSortFilterProxyModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QObject* source READ source WRITE setSource)
    Q_PROPERTY(QByteArray sortRole READ sortRole WRITE setSortRole)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder WRITE setSortOrder)
    Q_PROPERTY(QByteArray filterRole READ filterRole WRITE setFilterRole)
    Q_PROPERTY(QString filterString READ filterString WRITE setFilterString)
    Q_PROPERTY(FilterSyntax filterSyntax READ filterSyntax WRITE setFilterSyntax)

public:
    // The values QML and stored pages have always used.
    enum FilterSyntax
    {
        RegExp = 0,
        Wildcard = 1,
        FixedString = 2
    };
    Q_ENUM(FilterSyntax)

    explicit SortFilterProxyModel(QObject* parent = nullptr);

    int count() const;

    QObject* source() const;
    void setSource(QObject* source);
    void setSourceModel(QAbstractItemModel* model) override;

    QByteArray sortRole() const { return m_sortRole; }
    void setSortRole(const QByteArray& role);

    void setSortOrder(Qt::SortOrder order);

    QByteArray filterRole() const { return m_filterRole; }
    void setFilterRole(const QByteArray& role);

    QString filterString() const;
    void setFilterString(const QString& filter);

    FilterSyntax filterSyntax() const;
    void setFilterSyntax(FilterSyntax syntax);

    Q_INVOKABLE QJSValue get(int index) const;
    // The number of the source role called `name`, -1 when there is none.
    Q_INVOKABLE int roleKey(const QByteArray& name) const;
    // Every shown row as one line: the values of `roles` in order, each followed by `fieldEnd`,
    // then `lineEnd`.
    Q_INVOKABLE QString rowsText(const QStringList& roles, const QString& fieldEnd, const QString& lineEnd) const;

    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

signals:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // The filter expression, compiled once per change into the fastest equivalent: nothing to
    // test, one literal text to find, a regular expression, or (for a regular expression that
    // cannot be compiled) no row at all.
    struct Matcher
    {
        enum Kind
        {
            All,
            Literal,
            Expression,
            None
        };
        QString pattern;
        int syntax = 0;
        Qt::CaseSensitivity cs = Qt::CaseSensitive;
        bool valid = false;
        Kind kind = None;
        QString literal;
        QStringMatcher finder;
        QRegularExpression expression;
    };

    // Sort keys of one role for the source rows read so far.
    struct SortKeys
    {
        enum Kind
        {
            Unknown,
            Dates,
            Texts,
            Other
        };
        int role = -1;
        Qt::CaseSensitivity cs = Qt::CaseSensitive;
        Kind kind = Unknown;
        QVector<qint64> dates;
        QVector<QString> texts;
        int size() const { return kind == Dates ? dates.size() : texts.size(); }
    };

    const Matcher& matcher() const;
    bool matches(const QString& text) const;
    void applyFilter(const QString& pattern, FilterSyntax syntax);
    void resolveRoles();

    // The searched text of a row: the values of every role, case-folded when the filter ignores
    // case, one line each.
    const QString& rowText(int sourceRow) const;
    const SortKeys& sortKeys(int role, int sourceRow) const;
    // The keys read so far no longer fit the order the rows were placed in.
    void scheduleResort() const;
    void forgetRowsFrom(int sourceRow);
    void forgetAll();

    mutable Matcher m_matcher;
    // The filter expression is kept here rather than in the base: the base's own refiltering
    // of a changed expression takes quadratic time over large models, a full rebuild does not.
    QString m_filterPattern;
    FilterSyntax m_filterSyntax = RegExp;
    bool m_complete = false;
    QByteArray m_sortRole;
    QByteArray m_filterRole;

    mutable QVector<QString> m_rowTexts;
    mutable QVector<int> m_rowTextRoles;
    mutable Qt::CaseSensitivity m_rowTextCase = Qt::CaseSensitive;
    // The keys of every role sorted by so far: going back to a column costs nothing.
    mutable QVector<SortKeys> m_sortKeys;
    mutable bool m_resortPending = false;
    bool m_flatSource = false;
    QMetaObject::Connection m_sourceConnections[9];
};

#endif // SORTFILTERPROXYMODEL_H
