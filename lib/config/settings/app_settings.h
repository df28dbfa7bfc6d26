#pragma once
#include <QString>
#include <QUrl>

// The configuration file: service addresses, account secrets, model names and the maker's details.
// Secrets are never logged or shown.
struct AppSettings {
    QString contentBaseUrl;
    QString openAiBaseUrl = QStringLiteral("https://api.openai.com");
    QString chatbaseBaseUrl = QStringLiteral("https://www.chatbase.co");
    QString speechGenBaseUrl = QStringLiteral("https://speechgen.io");
    QString translateBaseUrl = QStringLiteral("https://translate.googleapis.com");
    QString updateBaseUrl;

    QString libraryCipherKey;
    QString libraryCipherIv;
    QString chatbaseApiKey;
    QString chatbaseChatbotId;
    QString speechGenToken;
    QString speechGenEmail;
    QString updatePublisherIdentity;

    QString chatModel = QStringLiteral("gpt-3.5-turbo");
    QString transcriptionModel = QStringLiteral("whisper-1");

    QString makerName;
    QString makerWebAddress;
    QString makerRightsNotice;
    QString makerPrivacyPage;
    QString makerSupportEmail;

    // No configuration file was found: a first run of an installed app, with no maker's values at all.
    bool fileMissing = false;

    // TOLVIK_CONFIG, else tolvik/tolvik.conf in the per-user configuration folder.
    static QString defaultPath();
    // Missing file: the defaults above. Logs one warning per plain-http address off loopback.
    static AppSettings load(const QString &path = defaultPath());
};

// Joins a base address and a path, whatever slashes either carries.
QUrl serviceUrl(const QString &baseUrl, const QString &path);
