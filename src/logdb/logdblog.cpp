/*
 * Defines the database logging category, with info and above shown and debug off by default.
 */
#include "logdb/logdblog.h"

Q_LOGGING_CATEGORY(lcLogDb, "orvo.logdb", QtInfoMsg)
