#include "app_storg.h"

#include <QDebug>
#include <QPointer>

namespace {
const QString langKey = QStringLiteral("langKey");
const QString apiKeyName = QStringLiteral("apiKey");
const QString urlPrivateKey = QStringLiteral("UrlPrivate");
} // namespace

AppStorg::AppStorg(KeyValueBox box, CredentialStore credentials, QString apiKey)
    : m_box(std::move(box)), m_credentials(std::move(credentials)), m_apiKey(std::move(apiKey))
{
}

QCoro::Task<std::unique_ptr<AppStorg>> AppStorg::open(KeyValueBox box, CredentialStore credentials)
{
    QString apiKey;
    if (box.contains(apiKeyName)) {
        apiKey = box.get(apiKeyName);
        if (co_await credentials.write(apiKeyName, apiKey))
            box.remove(apiKeyName);
        else
            qWarning().noquote() << "storage: the API key left in the box could not be moved to the credential store yet";
    } else {
        apiKey = (co_await credentials.read(apiKeyName)).value_or(QString());
    }
    co_return std::unique_ptr<AppStorg>(new AppStorg(std::move(box), std::move(credentials), apiKey));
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

QCoro::Task<> AppStorg::setApiKey(QString key)
{
    m_apiKey = key;
    m_pendingApiKey = key;
    if (!m_writingApiKey)
        co_await flushApiKey();
}

// Writes the newest key; a key set while a write is in flight is written right after it.
QCoro::Task<> AppStorg::flushApiKey()
{
    QPointer<AppStorg> self(this);
    m_writingApiKey = true;
    while (self && m_pendingApiKey) {
        const QString key = *std::exchange(m_pendingApiKey, std::nullopt);
        const CredentialStore store = m_credentials;
        co_await store.write(apiKeyName, key);
    }
    if (self)
        m_writingApiKey = false;
}
