#ifndef STATUSRENDER_H
#define STATUSRENDER_H

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringView>

// Turns the module's operational-status answer into labelled display rows ({"name", "value"}):
// coded values decoded into words, dates made readable, network XML unfolded row by row.

// At most the known fields and a few more are shown, each value at most a few hundred characters;
// one last row counts the fields not shown (those beyond the bound, plus `fieldsLeftOut` that the
// caller cut off before).
QString statusToJson(const QString& answer, qint64 fieldsLeftOut = 0);
// The part of a driver's raw status answer that statusToJson can show, so that an enormous answer
// is never decoded whole; `fieldsLeftOut` receives the number of fields after it.
QByteArray statusAnswerHead(const char* answer, qint64* fieldsLeftOut);
QString statusFieldLabel(int position);
QString statusFieldValue(QString value, int position);
void networkConfigRows(const QString& fieldLabel, QString xml, QJsonArray& rows);
void wifiListRows(const QString& fieldLabel, QString xml, QJsonArray& rows);
QString networkTagLabel(const QString& element);

// True when an answer's field 2 is a four-digit alert code with the message after it in field 3,
// as sale answers have and some makers put into busy and error answers of every function.
bool answerHasAlertCode(QStringView second, QStringView third);
// The label of that alert code.
QString alertCodeLabel();
// What a date field shows when it holds no date.
QString notAvailable();

// "yyyyMMddhhmmss" as "dd/MM/yyyy hh:mm:ss"; empty when it is no valid date-time.
QString moduleDateTimeText(QStringView value);

#endif // STATUSRENDER_H
