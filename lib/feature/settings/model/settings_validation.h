#pragma once
#include <QList>
#include <QString>

// What the Settings dialog is asked to save.
struct SettingsEntry {
    QString server;
    QString chatModel;
    QString transcriptionModel;
    // A new key typed in; "" keeps the key as it is.
    QString newKey;
};

enum class SettingsProblem { serverNotHttp, chatModelEmpty, transcriptionModelEmpty, keyHasBlanks };

struct SettingsCheck {
    QList<SettingsProblem> problems;
    // A plain http address off this machine: allowed, but the key would travel unencrypted.
    bool cleartext = false;
    bool isValid() const { return problems.isEmpty(); }
};

// Only an http(s) address with a host, non-empty model names and a key without blanks, line breaks or
// other control characters can be saved.
SettingsCheck checkSettings(const SettingsEntry &entry);

// Whether the address is plain http to a host other than this machine.
bool isCleartextOffMachine(const QString &address);
