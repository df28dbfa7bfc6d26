/*
 * Builds a whole AppScope on fake plugins and a temporary folder, with a random credential service
 * name that keeps test runs apart.
 */
#include "engine_scope.h"

#include "config/app_controller/storg/app_storg.h"
#include "data/local_storg/share_preferences.h"

#include <QCoroTask>
#include <QUuid>

EngineScope::EngineScope(AppSettings settings, const QString &lang, Keys keys)
    : m_credentialService(QStringLiteral("tolvik-test-") + QUuid::createUuid().toString(QUuid::Id128))
{
    m_fakes = registerFakePlugins(m_registry, m_dir.path());
    m_config = std::make_unique<AppConfig>(m_fakes.windowManager);
    std::unique_ptr<AppStorg> storg =
        AppStorg::openWithoutKey(KeyValueBox::open(m_dir.path(), QStringLiteral("appConfig")), CredentialStore(m_credentialService));
    // Without this the scope starts with the stored key not yet loaded.
    if (keys == Keys::readAtOpen)
        QCoro::waitFor(storg->loadApiKey());
    QCoro::waitFor(storg->setLang(lang));
    // Comes last because it takes over the storage, which must already hold the language.
    m_scope = std::make_unique<AppScope>(m_registry, std::move(settings), *m_config, std::move(storg));
}

EngineScope::~EngineScope() = default;

qint64 EngineScope::wordsToday() const
{
    // A day without a stored count reads as 0.
    return m_fakes.preferences->getInt(SharePreferencesClass::dayKey(QDateTime::currentDateTime())).value_or(0);
}

void EngineScope::setWordsToday(qint64 words)
{
    m_fakes.preferences->setInt(SharePreferencesClass::dayKey(QDateTime::currentDateTime()), words);
}
