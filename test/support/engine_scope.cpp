/*
 * Assembles an AppScope on fake plug-ins and a temporary folder. The asynchronous storage steps
 * are waited for, so the constructor returns with the language already set.
 */
#include "engine_scope.h"

#include "config/app_controller/storg/app_storg.h"
#include "data/local_storg/share_preferences.h"

#include <QCoroTask>
#include <QUuid>

EngineScope::EngineScope(AppSettings settings, const QString &lang)
{
    m_fakes = registerFakePlugins(m_registry, m_dir.path());
    m_config = std::make_unique<AppConfig>(m_fakes.windowManager);
    // A new service name for each scope keeps credentials of different tests apart.
    const CredentialStore credentials(QStringLiteral("tolvik-test-") + QUuid::createUuid().toString(QUuid::Id128));
    std::unique_ptr<AppStorg> storg =
        QCoro::waitFor(AppStorg::open(KeyValueBox::open(m_dir.path(), QStringLiteral("appConfig")), credentials));
    QCoro::waitFor(storg->setLang(lang));
    m_scope = std::make_unique<AppScope>(m_registry, std::move(settings), *m_config, std::move(storg));
}

// Members go in reverse order: the scope first, then the config, the registry with its fakes, and
// last the folder.
EngineScope::~EngineScope() = default;

qint64 EngineScope::wordsToday() const
{
    // The key is worked out from the current day at each call; a day without an entry counts as 0.
    return m_fakes.preferences->getInt(SharePreferencesClass::dayKey(QDateTime::currentDateTime())).value_or(0);
}

void EngineScope::setWordsToday(qint64 words)
{
    m_fakes.preferences->setInt(SharePreferencesClass::dayKey(QDateTime::currentDateTime()), words);
}
