#include "clilog.h"

Q_LOGGING_CATEGORY(lcCli, "orvo.cli", QtInfoMsg)
