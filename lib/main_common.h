#pragma once
#include "config/app/view/my_app.h"

#include <QCoroTask>
#include <QtGlobal>

class PluginRegistry;

#if defined(TOLVIK_APP_LIBRARY)
#define TOLVIK_APP_EXPORT Q_DECL_EXPORT
#else
#define TOLVIK_APP_EXPORT Q_DECL_IMPORT
#endif

struct AppEntryOptions {
    // The credential-store service that keeps the model API key.
    QString credentialService = QStringLiteral("tolvik");
    MyApp::PageFactory routes;
    // Read the stored API key before building the window. Otherwise the splash reads it once its first
    // frame is on screen and does not leave before it has.
    bool apiKeyBeforeWindow = false;
};

// The app's entry: opens the "appConfig" box, reads the configuration (and, if asked, the stored key), shapes the
// window and builds the app root. The caller installs the returned root in its window and calls start().
TOLVIK_APP_EXPORT QCoro::Task<MyApp *> mainCommon(PluginRegistry &plugins, AppEntryOptions options = {});
