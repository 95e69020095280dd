/*
 * Defines the UI category, which logs informational messages and above by default.
 */
#include "ui/uilog.h"

Q_LOGGING_CATEGORY(lcUi, "orvo.ui", QtInfoMsg)
