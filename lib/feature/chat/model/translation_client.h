#pragma once
#include "openai/cancel_token.h"

#include <QCoroTask>
#include <QString>

class QNetworkAccessManager;

// The machine-translation web endpoint "/translate_a/single", used to name the language of a text.
class TranslationClient {
public:
    TranslationClient(QNetworkAccessManager &network, QString baseUrl);

    // Translates `text` from automatic detection into `target` and gives the English name of the language
    // detected, "Automatic" when the text is in the target language itself. Throws on any failure.
    QCoro::Task<QString> detectedLanguageName(QString text, QString target, CancelTokenPtr token = {});

    // English name of a language code as the endpoint writes it ("en", "zh-CN"); the code itself when unknown.
    static QString languageName(const QString &code);

private:
    QNetworkAccessManager &m_network;
    QString m_baseUrl;
};
