#ifndef LOGDBLOG_H
#define LOGDBLOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.logdb": The local database: the program's log, the module's extracted log and its queries.
Q_DECLARE_LOGGING_CATEGORY(lcLogDb)

#endif // LOGDBLOG_H
