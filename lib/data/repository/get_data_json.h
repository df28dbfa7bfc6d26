#pragma once
#include "data/api/get_data_json.h"
#include "data/model/result_api.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class AppScope;

// Obtains the library text: from the content server when the network is there, else (or when the
// fetch fails in any way) from the copy bundled with the app.
class RepositoryDataJson {
public:
    // The bundled copy for an interface language; any other code takes Arabic's.
    static QString assetPath(const QString &lang);

    // Reads the interface language once, so one load uses one language throughout. A failure's data
    // is "No internet connection" or "Something went wrong ,please try again" in that language.
    QCoro::Task<ResultApi> getJsonContent(AppScope &scope);

    // The bundled copy decoded as strict UTF-8; nothing when it is missing or not UTF-8.
    static std::optional<QString> getDataLocal(const QString &lang);

private:
    ApiDataJson m_api;
};
