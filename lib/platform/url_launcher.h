#pragma once
#include <QObject>
#include <QUrl>

class UrlLauncher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens the address (web page, mail link, file) with the system's default handler.
    virtual bool launch(const QUrl &url) = 0;
};
