#ifndef CONNECTIVITYLOG_H
#define CONNECTIVITYLOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.connectivity": The tests of the module's network servers from this computer (NTP, web servers).
Q_DECLARE_LOGGING_CATEGORY(lcConnectivity)

#endif // CONNECTIVITYLOG_H
