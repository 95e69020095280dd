/*
 * Defines the "orvo.connectivity" logging category, logging info messages and above by default.
 */
#include "connectivity/connectivitylog.h"

Q_LOGGING_CATEGORY(lcConnectivity, "orvo.connectivity", QtInfoMsg)
