#pragma once
#include <QStringView>

// Whether a secret (an API key, a bot id, a token) may be sent as it is: a control character such as
// CR or LF would start a header line of its own, and a lone surrogate is no text at all.
bool isHeaderSafe(QStringView value);
