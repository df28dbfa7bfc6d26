#pragma once
#include "feature/settings/model/effective_service.h"
#include "feature/settings/model/service_probe.h"
#include "feature/settings/model/settings_validation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the Settings dialog shows: the values entered, the model list of the entered server, the last
// test's outcome, what is wrong with the entry, and what is in effect now.
struct SettingsState {
    enum class ListStatus { idle, loading, loaded, failed };

    QString server;
    QString chatModel;
    QString transcriptionModel;
    // Typed into the key field and not saved yet; never shown.
    QString newKey;
    // A key of the person's own is in use; only its last four characters are ever shown.
    bool userKeySet = false;
    QString userKeyLastFour;
    // That key is kept in memory for this session only (the credential store refused it).
    bool userKeySessionOnly = false;
    // The credential store refused the key typed (a save found it missing or locked): it can be used
    // for this session only. Cleared by the next edit of the key.
    bool keyNotKept = false;
    // A save waits for the credential store (which may be asking for the keyring's password).
    bool saving = false;
    // "Use the default key" was pressed: saving removes the person's key.
    bool useDefaultKey = false;
    // The choice between the configured speech service and the built-in voice; offered only when a
    // speech service is configured (without one the built-in voice reads anyway).
    bool speechServiceConfigured = false;
    bool builtInVoice = false;

    QStringList models;
    ListStatus modelsStatus = ListStatus::idle;
    bool testing = false;
    std::optional<ProbeResult> testResult;

    // Set by a refused save; cleared by the next edit.
    QList<SettingsProblem> problems;
    bool cleartext = false;
    // The dialog was opened because a question found no key to go with.
    bool keyWanted = false;

    EffectiveService effective;

    bool operator==(const SettingsState &other) const = default;
};
