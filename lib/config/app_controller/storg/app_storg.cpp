/*
 * Keeps settings in a key-value box and API keys in the credential store, with in-memory copies so
 * that getters need not wait. Loading fills those copies once, and keys set in the meantime take
 * precedence. The key-handling coroutines may outlive the object, so they check a QPointer after
 * waiting before they touch members. Keys must pass isHeaderSafe() both when set and when read
 * back.
 */
#include "app_storg.h"

#include "data/helper/header_safe.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>

namespace {
const QString langKey = QStringLiteral("langKey");
const QString apiKeyName = QStringLiteral("apiKey");
const QString urlPrivateKey = QStringLiteral("UrlPrivate");
const QString userServiceKey = QStringLiteral("userService");
const QString userApiKeyName = QStringLiteral("userApiKey");
const QString twiVoiceNoticeKey = QStringLiteral("twiVoiceNotice");
} // namespace

AppStorg::AppStorg(KeyValueBox box, CredentialStore credentials)
    : m_box(std::move(box)), m_credentials(std::move(credentials))
{
    connect(&m_credentials.waitWatch(), &CredentialStoreWaitWatch::waiting, this, &AppStorg::credentialStoreWaiting);
}

QCoro::Task<std::unique_ptr<AppStorg>> AppStorg::open(KeyValueBox box, CredentialStore credentials)
{
    std::unique_ptr<AppStorg> storg = openWithoutKey(std::move(box), std::move(credentials));
    co_await storg->loadApiKey();
    co_return storg;
}

std::unique_ptr<AppStorg> AppStorg::openWithoutKey(KeyValueBox box, CredentialStore credentials)
{
    return std::unique_ptr<AppStorg>(new AppStorg(std::move(box), std::move(credentials)));
}

QCoro::Task<> AppStorg::loadApiKey()
{
    if (m_keyLoad == KeyLoad::done)
        co_return;
    // A later caller waits for the first one's signal instead of starting a second read.
    if (m_keyLoad == KeyLoad::running) {
        co_await qCoro(this, &AppStorg::apiKeyLoaded);
        co_return;
    }
    m_keyLoad = KeyLoad::running;
    QPointer<AppStorg> self(this);
    // The copy lives in the coroutine's frame, so the store operation does not depend on this
    // object surviving the wait.
    const CredentialStore store = m_credentials;
    QString stored;
    if (m_box.contains(apiKeyName)) {
        stored = m_box.get(apiKeyName);
        // The box copy goes only after the store confirms the write. On failure it stays for
        // another attempt at the next load, and the key is still used in this run.
        const bool moved = co_await store.write(apiKeyName, stored);
        if (!self)
            co_return;
        if (moved)
            m_box.remove(apiKeyName);
        else
            qWarning().noquote() << "storage: the API key left in the box could not be moved to the credential store yet";
    } else {
        stored = (co_await store.read(apiKeyName)).value_or(QString());
        if (!self)
            co_return;
    }
    // A key stored before keys were checked may carry line breaks; it must never reach a header.
    if (!isHeaderSafe(stored)) {
        qWarning().noquote() << "storage: the stored API key holds control characters and is not used";
        stored.clear();
    }
    if (!m_apiKeySet)
        m_apiKey = stored;
    const QString userKey = co_await readSafeKey(userApiKeyName);
    if (!self)
        co_return;
    // The flag decides, not whether the key is empty: a person's key given up during the read must
    // stay given up.
    if (!m_userApiKeySet)
        m_userApiKey = userKey;
    // Set before the signal, so that resumed waiters already see the keys as loaded.
    m_keyLoad = KeyLoad::done;
    emit apiKeyLoaded();
}

QString AppStorg::getLang() const
{
    return m_box.get(langKey, QStringLiteral("ar"));
}

QCoro::Task<> AppStorg::setLang(QString lang)
{
    m_box.put(langKey, lang);
    co_return;
}

QString AppStorg::getUrlPrivate() const
{
    return m_box.get(urlPrivateKey);
}

QCoro::Task<> AppStorg::setUrlPrivate(QString url)
{
    m_box.put(urlPrivateKey, url);
    co_return;
}

bool AppStorg::isTwiVoiceNoticeShown() const
{
    return m_box.get(twiVoiceNoticeKey) == QLatin1String("shown");
}

void AppStorg::setTwiVoiceNoticeShown()
{
    m_box.put(twiVoiceNoticeKey, QStringLiteral("shown"));
}

QCoro::Task<> AppStorg::setApiKey(QString key)
{
    if (!isHeaderSafe(key)) {
        qWarning().noquote() << "storage: an API key with control characters was refused";
        co_return;
    }
    // The new key is in use at once, before the store has answered, and stays in use if the write
    // fails.
    m_apiKey = key;
    m_apiKeySet = true;
    m_pendingApiKey = key;
    // Only one flush runs at a time; if one is busy, this call returns and leaves its key to that
    // loop. With A being written, setting B and then C replaces B, and C is written next.
    if (!m_writingApiKey)
        co_await flushApiKey();
}

// Writes the newest key; a key set while a write is in flight is written right after it.
QCoro::Task<> AppStorg::flushApiKey()
{
    QPointer<AppStorg> self(this);
    m_writingApiKey = true;
    while (self && m_pendingApiKey) {
        // Emptied before the wait, so a key set during the write shows up as pending again and the
        // loop goes round once more.
        const QString key = *std::exchange(m_pendingApiKey, std::nullopt);
        const CredentialStore store = m_credentials;
        co_await store.write(apiKeyName, key);
    }
    if (self)
        m_writingApiKey = false;
}

QCoro::Task<QString> AppStorg::readSafeKey(QString name)
{
    const CredentialStore store = m_credentials;
    const QString stored = (co_await store.read(name)).value_or(QString());
    if (isHeaderSafe(stored))
        co_return stored;
    qWarning().noquote() << "storage: the stored" << name << "holds control characters and is not used";
    co_return QString();
}

UserServiceChoice AppStorg::getUserService() const
{
    return UserServiceChoice::fromJson(m_box.getObject(userServiceKey));
}

void AppStorg::setUserService(const UserServiceChoice &choice)
{
    // An unchanged choice neither writes nor signals.
    if (choice == getUserService())
        return;
    // An all-default choice is stored as no entry at all.
    if (choice == UserServiceChoice{})
        m_box.remove(userServiceKey);
    else
        m_box.putObject(userServiceKey, choice.toJson());
    emit userServiceChanged();
}

QCoro::Task<bool> AppStorg::setUserApiKey(QString key)
{
    if (!isHeaderSafe(key)) {
        qWarning().noquote() << "storage: a user API key with control characters was refused";
        co_return false;
    }
    // Each change takes a number. If A gets 1 and B gets 2 while A is still being stored, A's late
    // answer finds 2 and is not applied, though its caller still learns whether the store kept it.
    const quint64 change = ++m_userApiKeyChange;
    // Giving a key up takes effect at once, whatever the store answers.
    if (key.isEmpty())
        useUserApiKey(QString(), false);
    QPointer<AppStorg> self(this);
    const CredentialStore store = m_credentials;
    QCoro::Task<bool> job = key.isEmpty() ? store.remove(userApiKeyName) : store.write(userApiKeyName, key);
    const bool kept = co_await std::move(job);
    if (!self)
        co_return kept;
    if (kept && !key.isEmpty() && change == m_userApiKeyChange)
        useUserApiKey(key, false);
    co_return kept;
}

void AppStorg::useUserApiKeyForSession(const QString &key)
{
    if (!isHeaderSafe(key)) {
        qWarning().noquote() << "storage: a user API key with control characters was refused";
        return;
    }
    // Makes the answer to any store write still under way out of date, so it cannot replace this
    // session key.
    ++m_userApiKeyChange;
    useUserApiKey(key, !key.isEmpty());
}

void AppStorg::useUserApiKey(const QString &key, bool sessionOnly)
{
    const bool changed = key != m_userApiKey;
    m_userApiKey = key;
    m_userApiKeySessionOnly = sessionOnly;
    m_userApiKeySet = true;
    // Sent after all fields are set, so listeners read the new state. Moving the same key between
    // session and store changes only the flag and sends nothing.
    if (changed)
        emit userServiceChanged();
}
