#pragma once
#include <QLoggingCategory>

// Lines that carry what is sent to the services (whole conversations, instructions, addresses).
// Off unless turned on, e.g. QT_LOGGING_RULES="tolvik.requests.debug=true": a desktop session keeps
// standard error in the user's journal.
Q_DECLARE_LOGGING_CATEGORY(requestLog)
