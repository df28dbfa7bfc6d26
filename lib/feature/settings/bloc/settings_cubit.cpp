/*
 * Holds what is entered in Settings and publishes each change as a whole new state. Every change
 * copies `m_state`, alters the copy and goes through emitState(), while fromStorage() refreshes
 * the part that mirrors the stored keys and choices. The model list, the test and the save are
 * coroutines: the cubit, the scope or the entry may change while they wait, so they check again
 * after each wait before touching members. Cancel tokens stop the network work that an edit, a
 * newer call or destruction has made pointless.
 */
#include "settings_cubit.h"

#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "feature/settings/model/key_choice.h"

namespace {

QString lastFour(const QString &key)
{
    return key.right(4);
}

// A value equal to the configuration's is stored as "no choice", so it follows the file.
QString ownValue(const QString &entered, const QString &standard)
{
    // With a standard of "m1", " m1 " is stored as empty and "m2 " as "m2". A blank entry also
    // ends up empty, which means no choice.
    return entered.trimmed() == standard ? QString() : entered.trimmed();
}

} // namespace

SettingsCubit::SettingsCubit(AppScope &scope, bool keyWanted, QObject *parent) : QObject(parent), m_scope(&scope)
{
    // The storage part comes first because the editable fields start as copies of the effective
    // values. The state is assigned directly, without a signal, as nobody can be connected yet.
    SettingsState initial = fromStorage({});
    initial.server = initial.effective.server;
    initial.chatModel = initial.effective.chatModel;
    initial.transcriptionModel = initial.effective.transcriptionModel;
    initial.cleartext = isCleartextOffMachine(initial.server);
    initial.keyWanted = keyWanted;
    initial.speechServiceConfigured = !scope.settings().speechGenToken.isEmpty();
    initial.builtInVoice = scope.appStorg().getUserService().builtInVoice;
    m_state = initial;
    AppStorg &storg = scope.appStorg();
    if (!storg.isApiKeyLoaded()) {
        // Connected before the load starts, so the signal can't be missed. The handler builds on
        // `m_state`, so whatever was typed in the meantime survives and only the stored part is
        // refreshed.
        connect(&storg, &AppStorg::apiKeyLoaded, this, [this] {
            if (m_scope)
                emitState(fromStorage(m_state));
        });
        storg.loadApiKey();
    }
}

SettingsCubit::~SettingsCubit()
{
    cancelLoading();
    if (m_testToken)
        m_testToken->cancel();
}

// Overwrites only the effective service and the three fields about the person's key; the rest of
// `base` passes through. It dereferences `m_scope`, so callers check that first.
SettingsState SettingsCubit::fromStorage(SettingsState base) const
{
    const AppStorg &storg = m_scope->appStorg();
    base.effective = EffectiveService::of(*m_scope);
    base.userKeySet = !storg.getUserApiKey().isEmpty();
    base.userKeyLastFour = lastFour(storg.getUserApiKey());
    base.userKeySessionOnly = storg.isUserApiKeySessionOnly();
    return base;
}

void SettingsCubit::emitState(SettingsState next)
{
    // An equal state is dropped, so a listener that writes the same values back causes no further
    // signal.
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged(m_state);
}

// For changes made by the person: the problems found in the previous entry no longer describe this
// one.
void SettingsCubit::edited(SettingsState next)
{
    next.problems.clear();
    emitState(std::move(next));
}

void SettingsCubit::setServer(const QString &server)
{
    if (server == m_state.server)
        return;
    // The models belong to the old server. A cancelled load returns without publishing, so the
    // status has to be set back to idle here or it would stay at loading.
    cancelLoading();
    SettingsState next = m_state;
    next.server = server;
    next.cleartext = isCleartextOffMachine(server);
    next.models.clear();
    next.modelsStatus = SettingsState::ListStatus::idle;
    edited(std::move(next));
}

void SettingsCubit::setChatModel(const QString &model)
{
    if (model == m_state.chatModel)
        return;
    SettingsState next = m_state;
    next.chatModel = model;
    edited(std::move(next));
}

void SettingsCubit::setTranscriptionModel(const QString &model)
{
    if (model == m_state.transcriptionModel)
        return;
    SettingsState next = m_state;
    next.transcriptionModel = model;
    edited(std::move(next));
}

void SettingsCubit::setNewKey(const QString &key)
{
    if (key == m_state.newKey)
        return;
    SettingsState next = m_state;
    next.newKey = key;
    next.keyNotKept = false;
    // Typing a key withdraws an earlier "use the default key"; emptying the field does not bring
    // that choice back.
    if (!key.isEmpty())
        next.useDefaultKey = false;
    edited(std::move(next));
}

void SettingsCubit::useDefaultKey()
{
    SettingsState next = m_state;
    // save() passes `newKey` on to the store, so it must be empty for the person's key to be
    // removed.
    next.newKey.clear();
    next.keyNotKept = false;
    next.useDefaultKey = true;
    edited(std::move(next));
}

void SettingsCubit::setBuiltInVoice(bool builtIn)
{
    if (builtIn == m_state.builtInVoice)
        return;
    SettingsState next = m_state;
    next.builtInVoice = builtIn;
    edited(std::move(next));
}

QString SettingsCubit::keyForRequests() const
{
    if (!m_scope)
        return {};
    const AppStorg &storg = m_scope->appStorg();
    // A typed key wins over everything; otherwise the pressed default hides the saved key, and
    // only then does the saved key count. The server passed on is the one entered, which may not
    // be saved yet.
    const QString personKey = !m_state.newKey.isEmpty() ? m_state.newKey
                              : m_state.useDefaultKey   ? QString()
                                                        : storg.getUserApiKey();
    return keyForServer(m_state.server, m_scope->settings().openAiBaseUrl, storg.getApiKey(), personKey);
}

void SettingsCubit::cancelLoading()
{
    if (m_modelsToken)
        std::exchange(m_modelsToken, nullptr)->cancel();
}

QCoro::Task<> SettingsCubit::loadModels()
{
    if (!m_scope)
        co_return;
    cancelLoading();
    const CancelTokenPtr token = makeCancelToken();
    m_modelsToken = token;
    // Copied because the person may edit the server during the waits; the answer is only used if
    // it still matches.
    const QString server = m_state.server;
    SettingsState loading = m_state;
    loading.modelsStatus = SettingsState::ListStatus::loading;
    emitState(std::move(loading));

    QPointer<SettingsCubit> self(this);
    // keyForRequests() reads the stored keys, so they have to be loaded before it is called.
    co_await m_scope->appStorg().loadApiKey();
    if (!self || !m_scope || token->isCancelled())
        co_return;
    const ModelListResult result = co_await fetchModels(m_scope->network(), server, keyForRequests(), token);
    // `self` is tested first, since the other checks may read members of a destroyed object. A
    // cancelled token may mean that a newer load owns `m_modelsToken`, so it is left alone in that
    // case.
    if (!self || token->isCancelled() || m_state.server != server)
        co_return;
    m_modelsToken.reset();
    SettingsState next = m_state;
    const bool listed = result.outcome.verdict == ProbeVerdict::works;
    next.models = listed ? result.models : QStringList();
    next.modelsStatus = listed ? SettingsState::ListStatus::loaded : SettingsState::ListStatus::failed;
    emitState(std::move(next));
}

QCoro::Task<> SettingsCubit::test()
{
    // One test at a time: a second call while one runs does nothing.
    if (!m_scope || m_state.testing)
        co_return;
    const SettingsCheck check = checkSettings({m_state.server, m_state.chatModel, m_state.transcriptionModel, m_state.newKey});
    if (!check.isValid()) {
        SettingsState refused = m_state;
        refused.problems = check.problems;
        // An earlier verdict would otherwise stand beside problems that belong to the new entry.
        refused.testResult.reset();
        emitState(std::move(refused));
        co_return;
    }
    const CancelTokenPtr token = makeCancelToken();
    m_testToken = token;
    SettingsState testing = m_state;
    testing.testing = true;
    testing.testResult.reset();
    emitState(std::move(testing));

    QPointer<SettingsCubit> self(this);
    co_await m_scope->appStorg().loadApiKey();
    if (!self || !m_scope || token->isCancelled())
        co_return;
    const ProbeResult result =
        co_await probeService(m_scope->network(), m_state.server, m_state.chatModel, keyForRequests(), token);
    if (!self || token->isCancelled())
        co_return;
    // Starts from the present state, not the one before the request, so edits made during the wait
    // are kept.
    SettingsState next = m_state;
    next.testing = false;
    next.testResult = result;
    emitState(std::move(next));
}

QCoro::Task<bool> SettingsCubit::save()
{
    if (!m_scope || m_state.saving)
        co_return false;
    const SettingsCheck check = checkSettings({m_state.server, m_state.chatModel, m_state.transcriptionModel, m_state.newKey});
    if (!check.isValid()) {
        SettingsState refused = m_state;
        refused.problems = check.problems;
        emitState(std::move(refused));
        co_return false;
    }
    const AppSettings &settings = m_scope->settings();
    AppStorg &storg = m_scope->appStorg();
    // The configured server written differently, say with a trailing slash, still counts as no
    // choice and is stored as empty.
    const QString server = sameServer(m_state.server, settings.openAiBaseUrl) ? QString() : m_state.server.trimmed();
    storg.setUserService({server, ownValue(m_state.chatModel, settings.chatModel),
                          ownValue(m_state.transcriptionModel, settings.transcriptionModel),
                          m_state.speechServiceConfigured && m_state.builtInVoice});
    const QString key = m_state.newKey;
    bool kept = true;
    // Without a typed key or the default chosen, the credential store is not touched and `kept`
    // stays true.
    if (!key.isEmpty() || m_state.useDefaultKey) {
        SettingsState saving = fromStorage(m_state);
        saving.saving = true;
        emitState(std::move(saving));
        QPointer<SettingsCubit> self(this);
        QCoro::Task<bool> keeping = storg.setUserApiKey(key);
        kept = co_await std::move(keeping);
        if (!self || !m_scope)
            co_return false;
    }
    SettingsState next = fromStorage(m_state);
    next.saving = false;
    // The other choices stay kept; only the key waits for the person's word.
    if (!kept && !key.isEmpty()) {
        // `newKey` stays in the state here because useKeyForSession() needs it.
        next.keyNotKept = true;
        emitState(std::move(next));
        co_return false;
    }
    next.newKey.clear();
    next.useDefaultKey = false;
    next.keyWanted = false;
    emitState(std::move(next));
    co_return true;
}

void SettingsCubit::useKeyForSession()
{
    // Works only between a refused save and the next edit of the key, which clears `keyNotKept`.
    if (!m_scope || !m_state.keyNotKept || m_state.newKey.isEmpty())
        return;
    m_scope->appStorg().useUserApiKeyForSession(m_state.newKey);
    // Read after the key is handed over, so the state shows the key now in use.
    SettingsState next = fromStorage(m_state);
    next.newKey.clear();
    next.keyNotKept = false;
    next.keyWanted = false;
    emitState(std::move(next));
}
