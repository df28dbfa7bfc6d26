/*
 * Hands valid URLs to the desktop's handler; an invalid one returns false unopened.
 */
#pragma once
#include "platform/url_launcher.h"

#include <QDesktopServices>

class DesktopUrlLauncher : public UrlLauncher {
    Q_OBJECT
public:
    using UrlLauncher::UrlLauncher;
    bool launch(const QUrl &url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};
