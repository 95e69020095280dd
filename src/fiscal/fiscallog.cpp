/*
 * Defines the three logging categories; of them, only orvo.driver shows debug messages by default.
 */
#include "fiscal/fiscallog.h"

Q_LOGGING_CATEGORY(lcFiscal, "orvo.fiscal", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHost, "orvo.host", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDriver, "orvo.driver", QtDebugMsg)
