#pragma once
#include <QJsonValue>
#include <QString>
#include <QStringList>

// One library item; built only from its JSON object.
struct SingleLibrary {
    QString cmd;
    QString act;
    QString prompt;
    QStringList tags;
    bool enable = false;

    // Throws TextError when a key is missing or has the wrong JSON type.
    static SingleLibrary fromJson(const QJsonValue &json);
};
