#ifndef MODELSLOG_H
#define MODELSLOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.models": The models behind the pages' tables and the files they read and write.
Q_DECLARE_LOGGING_CATEGORY(lcModels)

#endif // MODELSLOG_H
