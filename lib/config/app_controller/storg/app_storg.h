#pragma once
#include "credential_store.h"
#include "feature/settings/model/user_service_choice.h"
#include "key_value_box.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

// The app's remembered settings: interface language, the private assistant's source and the person's
// own chat service in the "appConfig" box; the model API key from the prompt library and the person's own
// key in the credential store (held in memory for synchronous reads), or the person's key in memory only
// for this session when the store refused it.
class AppStorg : public QObject {
    Q_OBJECT
public:
    // Opens with the API key read (see loadApiKey).
    static QCoro::Task<std::unique_ptr<AppStorg>> open(KeyValueBox box, CredentialStore credentials);
    // Opens without waiting for the credential store, so nothing on the way to the home screen waits for
    // it (a locked keyring may hold a read until its password is typed); the keys read as empty until
    // loadApiKey() has completed, which whatever first needs them awaits.
    static std::unique_ptr<AppStorg> openWithoutKey(KeyValueBox box, CredentialStore credentials);

    // Reads the API keys once, however many callers wait, moving a plaintext key left in the box by an
    // older version into the store. A key set meanwhile wins over the one read.
    QCoro::Task<> loadApiKey();
    bool isApiKeyLoaded() const { return m_keyLoad == KeyLoad::done; }

    QString getLang() const;
    QCoro::Task<> setLang(QString lang);
    QString getApiKey() const { return m_apiKey; }
    QCoro::Task<> setApiKey(QString key);
    QString getUrlPrivate() const;
    QCoro::Task<> setUrlPrivate(QString url);

    // The person's own chat service (Settings); empty fields leave the configuration's values.
    UserServiceChoice getUserService() const;
    void setUserService(const UserServiceChoice &choice);
    // The person's own key, "" when none.
    QString getUserApiKey() const { return m_userApiKey; }
    // Keeps the person's key in the credential store, then uses it; false when the store refused it (no
    // Secret Service, a locked collection, an unlock prompt cancelled), and the key in use stays as it
    // was. "" stops using the person's key at once and removes it from the store.
    QCoro::Task<bool> setUserApiKey(QString key);
    // Uses the person's key until the app closes, in memory only: for a key the store refused.
    void useUserApiKeyForSession(const QString &key);
    bool isUserApiKeySessionOnly() const { return m_userApiKeySessionOnly; }
    // Whether the user has been told that Twi is read with an English voice; told once.
    bool isTwiVoiceNoticeShown() const;
    void setTwiVoiceNoticeShown();

    const KeyValueBox &box() const { return m_box; }

signals:
    void apiKeyLoaded();
    // The person's service choice or key changed; the next request uses them.
    void userServiceChanged();
    // A credential-store job has waited so long that the system is probably asking for the keyring's
    // password (see CredentialStoreWaitWatch); once.
    void credentialStoreWaiting();

private:
    enum class KeyLoad { notStarted, running, done };
    AppStorg(KeyValueBox box, CredentialStore credentials);
    QCoro::Task<> flushApiKey();
    QCoro::Task<QString> readSafeKey(QString name);
    void useUserApiKey(const QString &key, bool sessionOnly);

    KeyValueBox m_box;
    CredentialStore m_credentials;
    QString m_apiKey;
    std::optional<QString> m_pendingApiKey;
    bool m_writingApiKey = false;
    bool m_apiKeySet = false;
    QString m_userApiKey;
    bool m_userApiKeySessionOnly = false;
    bool m_userApiKeySet = false;
    // Counts the person's key changes, so a store answer that comes after a newer change is not applied.
    quint64 m_userApiKeyChange = 0;
    KeyLoad m_keyLoad = KeyLoad::notStarted;
};
