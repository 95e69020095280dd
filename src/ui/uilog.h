#ifndef UILOG_H
#define UILOG_H

#include <QLoggingCategory>

// Debug lines of a category are off unless enabled, so an installed program stores only what
// matters: QT_LOGGING_RULES="orvo.*.debug=true", or the same rule in
// ~/.config/QtProject/qtlogging.ini, turns them on.

// "orvo.ui": The controllers behind the pages: requests, answers, exports and the window's place.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

#endif // UILOG_H
