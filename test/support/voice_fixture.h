#pragma once
#include "engine_scope.h"
#include "feature/chat/model/api_service.h"

// The service calls of voice and read-aloud over a scope whose outside services all point at one
// stand-in, with the model key and the speech account set.
struct VoiceFixture {
    explicit VoiceFixture(const QString &serviceBaseUrl, AppSettings settings = {}, const QString &language = QStringLiteral("en"));

    static constexpr const char *apiKey = "sk-voice-test-key";
    static constexpr const char *speechGenToken = "0123456789abcdef0123456789abcdef";
    static constexpr const char *speechGenEmail = "reader@example.com";
    // Points every outside service at the stand-in and fills in the speech account.
    static AppSettings settingsFor(const QString &serviceBaseUrl, AppSettings settings = {});

    FakePlugins &fakes() { return env.fakes(); }

    EngineScope env;
    ApiService api;
};
