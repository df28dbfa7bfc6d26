#pragma once
#include <QObject>

// Links open in the system browser; no page is ever shown inside the app.
class InlineWebView : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isAvailable() const = 0;
};
