#pragma once
#include "openai/cancel_token.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

// What one small request to a chat service showed.
enum class ProbeVerdict {
    works,           // it answered; `model` says which model did
    keyRefused,      // 401 or 403
    noSuchModel,     // 404 with the service's own error
    unreachable,     // no connection, no answer in time
    notThisKind,     // something answered, but not as an OpenAI-compatible service does
    tooManyRequests, // 429
    failed,          // the service answered with another error status
};

struct ProbeResult {
    ProbeVerdict verdict = ProbeVerdict::failed;
    QString model;
    int status = 0;
    QString said = {}; // failed: what the server said, and the kind its body named
    QString code = {};
    bool operator==(const ProbeResult &other) const = default;
};

struct ModelListResult {
    ProbeResult outcome;
    QStringList models;
};

// Sends one tiny non-streamed completion with exactly what is given; the key goes only where it is
// sent here, and never into a log.
QCoro::Task<ProbeResult> probeService(QNetworkAccessManager &network, QString server, QString model, QString key,
                                      CancelTokenPtr token = {});

// GET <server>/v1/models (OpenAI list format): the model ids in the service's order.
QCoro::Task<ModelListResult> fetchModels(QNetworkAccessManager &network, QString server, QString key,
                                         CancelTokenPtr token = {});
