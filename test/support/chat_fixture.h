#pragma once
#include "chat_recorder.h"
#include "engine_scope.h"
#include "stand_in.h"

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

// One chat against the stand-in: a scope whose services all point at it, a ChatBloc and its recorder.
struct ChatFixture {
    static constexpr auto apiKey = "sk-test-key";
    static constexpr auto chatbaseKey = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";
    static constexpr auto chatbotId = "tolvik-test-bot-001";

    static AppSettings settingsFor(const QString &baseUrl);

    ChatFixture(const QString &baseUrl, const QString &lang, bool isPrivate = false, bool isCustomLibrary = false,
                const QString &massageCustomLibrary = {});
    ChatFixture(AppSettings settings, const QString &lang, bool isPrivate = false, bool isCustomLibrary = false,
                const QString &massageCustomLibrary = {});
    ~ChatFixture();

    const ChatState &state() const { return bloc->state(); }
    bool isIdle() const { return !state().isTyping && !state().isTypingFromStream; }
    // Waits until the chat has this many messages in its shown list and nothing is in flight.
    bool waitForMessages(int count, int timeoutMs = 10000);
    // The same wait on a real event loop woken by the chat's state: nothing sleeps between rounds, so a
    // benchmark that watches the loop's gaps sees only the app's own.
    bool runUntilMessages(int count, int timeoutMs = 10000);
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);
    // Waits until the chat has handled every event added before this call (a marker toast comes back).
    bool settle();

    bool hasMessages(int count) const;

    EngineScope env;
    std::unique_ptr<ChatBloc> bloc;
    std::unique_ptr<ChatRecorder> recorder;
};

// The chat requests the stand-in received on a path ("/v1/chat/completions", "/api/v1/chat"), oldest
// first; streamed or not (for the chat completions path).
QList<QJsonObject> chatRequests(StandIn &standIn, const QString &path, std::optional<bool> streamed = std::nullopt);
QByteArray requestBody(const QJsonObject &request);
QString sentHistory(const QJsonObject &request);
