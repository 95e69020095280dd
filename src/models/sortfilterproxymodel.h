#ifndef SORTFILTERPROXYMODEL_H
#define SORTFILTERPROXYMODEL_H

#include <QByteArray>
#include <QJSValue>
#include <QQmlParserStatus>
#include <QRegExp>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

// Sorting and filtering of any item model by role names, for QML. Role names given before the
// source model exists take effect when the QML object is complete.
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
    enum FilterSyntax
    {
        RegExp = QRegExp::RegExp,
        Wildcard = QRegExp::Wildcard,
        FixedString = QRegExp::FixedString
    };
    Q_ENUM(FilterSyntax)

    explicit SortFilterProxyModel(QObject* parent = nullptr);

    int count() const;

    QObject* source() const;
    void setSource(QObject* source);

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

    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

signals:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Matching is done with a compiled expression equivalent to the filter expression, built
    // again only when that changes; QRegExp itself is far too slow over 100 000 rows.
    struct Matcher
    {
        QString pattern;
        int syntax = 0;
        QRegExp source;
        bool fixed = false;
        QString text;
        Qt::CaseSensitivity cs = Qt::CaseSensitive;
        bool compiled = false;
        bool valid = false;
        QRegularExpression expression;
    };
    const Matcher& matcher() const;
    bool matches(const QString& text) const;
    void applyFilter(const QString& pattern, FilterSyntax syntax);

    mutable Matcher m_matcher;
    // The filter expression is kept here rather than in the base: the base's own refiltering
    // of a changed expression takes quadratic time over large models, a full rebuild does not.
    QString m_filterPattern;
    FilterSyntax m_filterSyntax = RegExp;
    bool m_complete = false;
    QByteArray m_sortRole;
    QByteArray m_filterRole;
};

#endif // SORTFILTERPROXYMODEL_H
