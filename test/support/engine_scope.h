#pragma once
#include "app_scope.h"
#include "config/app/app_config.h"
#include "fake_plugins.h"
#include "platform/plugin_registry.h"

#include <QTemporaryDir>
#include <memory>

// A whole AppScope for an engine test: fake plug-ins, storage in a temporary folder, a fresh
// credential-store service, the interface language given, the settings given. The stored keys are read
// at once, or (readWhenNeeded) left for whatever first needs them, as the app does.
class EngineScope {
public:
    enum class Keys { readAtOpen, readWhenNeeded };
    explicit EngineScope(AppSettings settings = {}, const QString &lang = QStringLiteral("en"), Keys keys = Keys::readAtOpen);
    ~EngineScope();

    AppScope &scope() { return *m_scope; }
    const QString &credentialService() const { return m_credentialService; }
    FakePlugins &fakes() { return m_fakes; }
    QString folder() const { return m_dir.path(); }
    // Today's count of the daily word quota.
    qint64 wordsToday() const;
    void setWordsToday(qint64 words);

private:
    QTemporaryDir m_dir;
    QString m_credentialService;
    PluginRegistry m_registry;
    FakePlugins m_fakes;
    std::unique_ptr<AppConfig> m_config;
    std::unique_ptr<AppScope> m_scope;
};
