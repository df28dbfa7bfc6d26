#pragma once
// An app scope for the library's tests: fake plug-ins, the "appConfig" box in a temporary folder, a
// credential-store service of its own, and the demo cipher configuration.
#include "app_scope.h"
#include "config/app/app_config.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "support/fake_plugins.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

inline AppSettings demoLibrarySettings(const QString &contentBaseUrl = {})
{
    AppSettings settings;
    settings.contentBaseUrl = contentBaseUrl;
    settings.libraryCipherKey = QStringLiteral("tolvik-demo-library-cipher-key32");
    settings.libraryCipherIv = QStringLiteral("tolvik-demo-iv16");
    return settings;
}

inline const QString demoApiKey = QStringLiteral("sk-tolvik-demo-0000000000000000");

class LibraryTestScope {
public:
    explicit LibraryTestScope(AppSettings settings)
        : fakes(registerFakePlugins(registry, dir.path())),
          credentials(QStringLiteral("tolvik-library-test-") + QUuid::createUuid().toString(QUuid::Id128)),
          appConfig(fakes.windowManager)
    {
        auto storg = QCoro::waitFor(AppStorg::open(KeyValueBox::open(dir.path(), QStringLiteral("appConfig")), credentials));
        scope = std::make_unique<AppScope>(registry, std::move(settings), appConfig, std::move(storg));
    }

    ~LibraryTestScope()
    {
        // Let the last key write land before the entry is removed, so no test leaves a key behind.
        const QString last = scope->appStorg().getApiKey();
        QTest::qWaitFor([&] { return QCoro::waitFor(credentials.read(QStringLiteral("apiKey"))).value_or(QString()) == last; }, 5000);
        scope.reset();
        QCoro::waitFor(credentials.remove(QStringLiteral("apiKey")));
    }

    AppScope &operator*() { return *scope; }
    AppScope *operator->() { return scope.get(); }

    QTemporaryDir dir;
    PluginRegistry registry;
    FakePlugins fakes;
    CredentialStore credentials;
    AppConfig appConfig;
    std::unique_ptr<AppScope> scope;
};

// Points the app's asset lookup at a folder the test fills; must run before the first asset is read.
class TestAssets {
public:
    TestAssets()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("translations"));
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        qputenv("TOLVIK_ASSETS", m_dir.path().toUtf8());
    }

    void write(const QString &assetName, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(QStringLiteral("data/") + assetName));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test asset %s", qPrintable(assetName));
    }

    void remove(const QString &assetName) { QFile::remove(m_dir.filePath(QStringLiteral("data/") + assetName)); }

private:
    QTemporaryDir m_dir;
};

// A load's failure text, or "" when it succeeded. (QCoro::waitFor never returns when the task throws.)
inline QCoro::Task<QString> failureOf(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const TextError &error) {
        co_return error.text();
    }
    co_return QString();
}

inline QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test file %s", qPrintable(path));
    return file.readAll();
}
