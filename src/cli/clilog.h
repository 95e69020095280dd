#ifndef CLILOG_H
#define CLILOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.cli": The command line program's commands and their answers.
Q_DECLARE_LOGGING_CATEGORY(lcCli)

#endif // CLILOG_H
