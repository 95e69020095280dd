#ifndef SETTINGSLOG_H
#define SETTINGSLOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.settings": The module's settings, their storage and their encryption.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

#endif // SETTINGSLOG_H
