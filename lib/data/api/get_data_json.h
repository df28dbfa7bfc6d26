#pragma once
#include <QCoroTask>
#include <QString>

class AppScope;

// The library document on the maker's content server.
class ApiDataJson {
public:
    // The document's path on the content server for an interface language; any other code takes Arabic's.
    static QString remotePath(const QString &lang);

    // One plain GET of the language's document; its body as text. Throws TextError when the server is
    // not configured, the transfer fails, the status is an error or the body is not UTF-8.
    QCoro::Task<QString> getJsonContent(AppScope &scope, QString lang) const;
};
