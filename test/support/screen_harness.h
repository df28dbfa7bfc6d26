#pragma once
// For widget tests only (needs the App library): the app root on fake plug-ins in a temporary folder.
#include "app_scope.h"
#include "config/app_controller/add_controller_cubit.h"
#include "main_common.h"
#include "support/fake_plugins.h"
#include "test_paths.h"

#include <QApplication>
#include <QCoroTask>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

class ScreenHarness {
public:
    // routes: the page factory; empty gives the app's own route generator. The first route is not opened.
    // config: the INI configuration the app reads. apiKeyBeforeWindow: as the app's entry option.
    explicit ScreenHarness(const QString &lang = QStringLiteral("ar"), MyApp::PageFactory routes = {},
                           QSize size = {1280, 800}, const QByteArray &config = {}, bool apiKeyBeforeWindow = true)
    {
        const QString configPath = m_dir.filePath(QStringLiteral("tolvik.conf"));
        if (!config.isEmpty()) {
            QFile file(configPath);
            if (file.open(QIODevice::WriteOnly))
                file.write(config);
        }
        qputenv("TOLVIK_CONFIG", configPath.toUtf8());
        fakes = registerFakePlugins(registry, m_dir.path());
        AppEntryOptions options;
        options.credentialService = QStringLiteral("tolvik-widget-test");
        options.routes = std::move(routes);
        options.apiKeyBeforeWindow = apiKeyBeforeWindow;
        app.reset(QCoro::waitFor(mainCommon(registry, options)));
        app->resize(size);
        setLang(lang);
    }

    AppScope &scope() { return app->context().scope; }
    AppContext &context() { return app->context(); }
    void setLang(const QString &lang) { scope().appController().changeLang(lang); }
    QString folder() const { return m_dir.path(); }

    // Writes the configuration file read by the next harness (call before constructing it).
    static QString screenshotPath(const QString &name)
    {
        const QString folder = QStringLiteral(TOLVIK_BUILD_DIR "/screenshots");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name + QStringLiteral(".png");
    }
    // The window with the dialogs and pop-ups open over it, as a person would see it.
    static QImage composite(QWidget *window)
    {
        QImage image = window->grab().toImage();
        QPainter painter(&image);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == window || !top->isVisible() || top->window() != top)
                continue;
            painter.drawPixmap(top->geometry().topLeft() - window->geometry().topLeft(), top->grab());
        }
        return image;
    }
    static bool saveScreenshot(QWidget *window, const QString &name)
    {
        return composite(window).save(screenshotPath(name));
    }

private:
    QTemporaryDir m_dir;

public:
    PluginRegistry registry;
    FakePlugins fakes{};
    std::unique_ptr<MyApp> app;
};
