/*
 * Defines the settings log category with info messages and above enabled by default.
 */
#include "settings/settingslog.h"

Q_LOGGING_CATEGORY(lcSettings, "orvo.settings", QtInfoMsg)
