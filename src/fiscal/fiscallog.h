#ifndef FISCALLOG_H
#define FISCALLOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.fiscal": The fiscal module, its driver library and the requests sent to it.
Q_DECLARE_LOGGING_CATEGORY(lcFiscal)

// "orvo.host": The driver host's own steps: in its process, and as the program relays them.
Q_DECLARE_LOGGING_CATEGORY(lcHost)

// "orvo.driver": What the maker's driver library prints, relayed by the host within a budget per call.
// Kept by default: it is the maker's own account of a failure, and the budget bounds it.
Q_DECLARE_LOGGING_CATEGORY(lcDriver)

#endif // FISCALLOG_H
