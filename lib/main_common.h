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
    // Read the stored API keys before building the window. Otherwise they are read the first time
    // something needs them (a question, voice input, Settings), never awaited before the home screen.
    bool apiKeyBeforeWindow = false;
};

// The app's entry: opens the "appConfig" box, reads the configuration (and, if asked, the stored key), shapes the
// window and builds the app root. The caller installs the returned root in its window and calls start().
TOLVIK_APP_EXPORT QCoro::Task<MyApp *> mainCommon(PluginRegistry &plugins, AppEntryOptions options = {});
