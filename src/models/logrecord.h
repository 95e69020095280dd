#ifndef LOGRECORD_H
#define LOGRECORD_H

#include <QMetaType>
#include <QString>
#include <QVector>

// One row of the log table: a line of the module's log, or a row of a search of the stored log
// (which also has `id` and `seq`). Rows of one extraction share their serial number's text, and
// repeated process and type names share theirs, so a hundred thousand rows stay small.
struct LogRecord
{
    QString serialnumber;
    QString datetime;
    QString process;
    QString type;
    QString details;
    QString id;
    QString seq;
};
Q_DECLARE_TYPEINFO(LogRecord, Q_MOVABLE_TYPE);

using LogRecords = QVector<LogRecord>;
Q_DECLARE_METATYPE(LogRecords)

#endif // LOGRECORD_H
