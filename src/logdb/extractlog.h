#ifndef EXTRACTLOG_H
#define EXTRACTLOG_H

#include <QJsonArray>
#include <QObject>
#include <QSqlQuery>
#include <QString>

// The log viewer's advanced search: rows of (column, symbol, value) filters, turned into one
// SELECT on ExtrairLogsTable. Values are bound, and only the table's columns and the six
// comparison symbols are accepted, so nothing the user types becomes SQL.
class ExtractLog : public QObject
{
    Q_OBJECT
public:
    explicit ExtractLog(QObject* parent = nullptr);

    Q_INVOKABLE void addFilter();
    Q_INVOKABLE void removeFilter(int index);

    QJsonArray filters() const { return m_filters; }
    int index() const { return m_currentIndex; }

public slots:
    void setColumnName(int index, const QString& columnName);
    void setValue(int index, const QString& value);
    void setSymbol(int index, const QString& symbol);
    void setIndex(int index);
    void consult();

signals:
    void columnNameChanged(int index, QString columnName);
    void valueChanged(int index, QString value);
    void symbolChanged(int index, QString symbol);
    void indexChanged(int index);
    void parseToJsonArray(QSqlQuery query);
    void result(QJsonArray data);

private slots:
    void replaceColumnFilter(int index, const QString& columnName);
    void replaceValueFilter(int index, const QString& value);
    void replaceSymbolFilter(int index, const QString& symbol);
    void onParse(QSqlQuery query);

private:
    void replaceFilter(int index, const QString& key, const QString& text);

    QString m_tableName;
    QJsonArray m_filters;
    QString m_lastColumnName;
    QString m_lastValue;
    QString m_lastSymbol;
    // The first row is the one selected until the page says otherwise.
    int m_currentIndex = 0;
};

#endif // EXTRACTLOG_H
