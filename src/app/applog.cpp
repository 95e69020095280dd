/*
 * Defines the app category, logging info and above by default.
 */
#include "app/applog.h"

Q_LOGGING_CATEGORY(lcApp, "orvo.app", QtInfoMsg)
