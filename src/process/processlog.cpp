/*
 * Defines the process category; messages below info stay off by default.
 */
#include "process/processlog.h"

Q_LOGGING_CATEGORY(lcProcess, "orvo.process", QtInfoMsg)
