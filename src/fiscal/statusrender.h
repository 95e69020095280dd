#ifndef STATUSRENDER_H
#define STATUSRENDER_H

#include <QJsonArray>
#include <QString>

// Turns the module's operational-status answer into labelled display rows ({"name", "value"}):
// coded values decoded into words, dates made readable, network XML unfolded row by row.

QString statusToJson(const QString& answer);
QString statusFieldLabel(int position);
QString statusFieldValue(QString value, int position);
void networkConfigRows(const QString& fieldLabel, QString xml, QJsonArray& rows);
void wifiListRows(const QString& fieldLabel, QString xml, QJsonArray& rows);
QString networkTagLabel(const QString& element);

// "yyyyMMddhhmmss" as "dd/MM/yyyy hh:mm:ss"; empty when it is no valid date-time.
QString moduleDateTimeText(const QString& value);

#endif // STATUSRENDER_H
