#pragma once
#include <QString>

// Outcome of obtaining the library text: the document, or a message for the user.
struct ResultApi {
    bool isSuccess = false;
    QString data;
};
