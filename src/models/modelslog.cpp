/*
 * Defines the "orvo.models" category, with info messages and above enabled by default.
 */
#include "models/modelslog.h"

Q_LOGGING_CATEGORY(lcModels, "orvo.models", QtInfoMsg)
