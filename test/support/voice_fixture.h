#pragma once
#include "app_scope.h"
#include "config/app/app_config.h"
#include "support/fake_plugins.h"

#include <QTemporaryDir>
#include <memory>

// An app scope over fake plug-ins whose outside services all point at one stand-in.
struct VoiceFixture {
    explicit VoiceFixture(const QString &serviceBaseUrl, AppSettings settings = {}, const QString &language = QStringLiteral("en"));
    ~VoiceFixture();

    static constexpr const char *apiKey = "sk-voice-test-key";
    static constexpr const char *speechGenToken = "0123456789abcdef0123456789abcdef";
    static constexpr const char *speechGenEmail = "reader@example.com";

    QTemporaryDir dir;
    PluginRegistry registry;
    FakePlugins fakes;
    std::unique_ptr<AppConfig> appConfig;
    std::unique_ptr<AppScope> scope;
};
