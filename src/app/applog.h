#ifndef APPLOG_H
#define APPLOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.app": The program's start and end: the command line, the renderer, the single-instance guard,
// the installation identifier and Qt's translations.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

#endif // APPLOG_H
