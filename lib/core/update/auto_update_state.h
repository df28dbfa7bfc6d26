#pragma once
#include "config/enum/dialog_type.h"
#include "core/real_notifier.h"

#include <QString>
#include <optional>

// The fields copyWith may change; absent ones keep their value. Named in the order copyWith takes them:
//   state.copyWith({.fieldDownload = true, .isPauseDownload = true, .stepOfUpdate = text})
struct AutoUpdateStateChanges {
    std::optional<DialogType> dialogType = std::nullopt;
    std::optional<bool> fieldDownload = std::nullopt;
    std::optional<QString> fileName = std::nullopt;
    std::optional<bool> isDoneDownload = std::nullopt;
    std::optional<bool> isFinalFailure = std::nullopt;
    std::optional<bool> isForce = std::nullopt;
    std::optional<bool> isPauseDownload = std::nullopt;
    std::optional<QString> stepOfUpdate = std::nullopt;
    std::optional<QString> urlDownload = std::nullopt;
};

// What the updater shows: which dialog, the offered archive, the download's flags, progress and status line.
struct AutoUpdateState {
    DialogType dialogType = DialogType::init;
    // Address of the update archive; also the download's key in the download manager.
    QString urlDownload;
    // The file inside the archive to open once unpacked.
    QString fileName;
    // Mandatory update: no cancel control.
    bool isForce = false;
    // The download failed or was interrupted; retried, or left.
    bool fieldDownload = false;
    // With `fieldDownload`: a failure retrying cannot mend (a refusal, a bad signature, an archive that
    // cannot be unpacked or opened); only leaving remains.
    bool isFinalFailure = false;
    // Downloaded; unpacking has begun.
    bool isDoneDownload = false;
    // Percent, 0 to 100; the same notifier in every state.
    RealNotifierPtr progressDownload = std::make_shared<RealNotifier>(0.0);
    // Paused, or not running.
    bool isPauseDownload = false;
    // The status line under the progress ring.
    QString stepOfUpdate;

    AutoUpdateState copyWith(const AutoUpdateStateChanges &c) const
    {
        AutoUpdateState next = *this;
        next.dialogType = c.dialogType.value_or(dialogType);
        next.fieldDownload = c.fieldDownload.value_or(fieldDownload);
        next.fileName = c.fileName.value_or(fileName);
        next.isDoneDownload = c.isDoneDownload.value_or(isDoneDownload);
        next.isFinalFailure = c.isFinalFailure.value_or(isFinalFailure);
        next.isForce = c.isForce.value_or(isForce);
        next.isPauseDownload = c.isPauseDownload.value_or(isPauseDownload);
        next.stepOfUpdate = c.stepOfUpdate.value_or(stepOfUpdate);
        next.urlDownload = c.urlDownload.value_or(urlDownload);
        return next;
    }

    // The progress notifier compares by identity.
    bool operator==(const AutoUpdateState &) const = default;
};
