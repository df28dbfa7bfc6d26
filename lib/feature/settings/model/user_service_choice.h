#pragma once
#include <QJsonObject>
#include <QString>

// What the person chose in Settings for the chat service. An empty field leaves the configuration's
// value in effect, so a maker's later change of the file still reaches them.
struct UserServiceChoice {
    QString server;
    QString chatModel;
    QString transcriptionModel;
    // Read aloud with the built-in voice even though a speech service is configured.
    bool builtInVoice = false;

    bool operator==(const UserServiceChoice &other) const = default;

    QJsonObject toJson() const;
    // Anything that is not text reads as empty; anything but true reads as false.
    static UserServiceChoice fromJson(const QJsonObject &json);
};
