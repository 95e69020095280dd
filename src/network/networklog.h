#ifndef NETWORKLOG_H
#define NETWORKLOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.network": The module's network configuration (cable, Wi-Fi, cellular).
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

#endif // NETWORKLOG_H
