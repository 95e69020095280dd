/*
 * Defines the network category; messages below info stay off by default.
 */
#include "network/networklog.h"

Q_LOGGING_CATEGORY(lcNetwork, "orvo.network", QtInfoMsg)
