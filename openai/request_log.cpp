/*
 * Defines the request logging category, with debug messages disabled by default.
 */
#include "request_log.h"

Q_LOGGING_CATEGORY(requestLog, "tolvik.requests", QtInfoMsg)
