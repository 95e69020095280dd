#include "cli/clilog.h"

// Defines the orvo.cli category, showing info messages and above by default.
Q_LOGGING_CATEGORY(lcCli, "orvo.cli", QtInfoMsg)
