#pragma once
#include "credential_store.h"
#include "key_value_box.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

// The app's remembered settings: interface language and the private assistant's source in the
// "appConfig" box, the model API key in the credential store (held in memory for synchronous reads).
class AppStorg : public QObject {
    Q_OBJECT
public:
    // Reads the API key once, moving a plaintext key left in the box by an older version into the store.
    static QCoro::Task<std::unique_ptr<AppStorg>> open(KeyValueBox box, CredentialStore credentials);

    QString getLang() const;
    QCoro::Task<> setLang(QString lang);
    QString getApiKey() const { return m_apiKey; }
    QCoro::Task<> setApiKey(QString key);
    QString getUrlPrivate() const;
    QCoro::Task<> setUrlPrivate(QString url);

    const KeyValueBox &box() const { return m_box; }

private:
    AppStorg(KeyValueBox box, CredentialStore credentials, QString apiKey);
    QCoro::Task<> flushApiKey();

    KeyValueBox m_box;
    CredentialStore m_credentials;
    QString m_apiKey;
    std::optional<QString> m_pendingApiKey;
    bool m_writingApiKey = false;
};
