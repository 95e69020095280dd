#ifndef PROCESSLOG_H
#define PROCESSLOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.process": The process itself: its single-instance lock and the signals that end it.
Q_DECLARE_LOGGING_CATEGORY(lcProcess)

#endif // PROCESSLOG_H
