#pragma once
#include "archive_unpacker.h"

#include <QtGlobal>

// What the updater accepts from the update server, and how long it waits for it.
struct UpdateLimits {
    qint64 manifestBytes = 1 << 20;
    qint64 signatureBytes = 4 * 1024;
    // Manifest and signature: the longest silence between bytes, and the whole fetch.
    int fetchSilenceMs = 30000;
    int fetchTotalMs = 120000;
    // The archive may take as long as it needs, but never falls silent for longer than this.
    int downloadSilenceMs = 60000;
    UnpackLimits unpack;
};
