#include "voice_fixture.h"

#include "config/app_controller/storg/app_storg.h"

#include <QCoroTask>

VoiceFixture::VoiceFixture(const QString &serviceBaseUrl, AppSettings settings, const QString &language)
{
    fakes = registerFakePlugins(registry, dir.path());
    settings.openAiBaseUrl = serviceBaseUrl;
    settings.speechGenBaseUrl = serviceBaseUrl;
    settings.translateBaseUrl = serviceBaseUrl;
    if (settings.speechGenToken.isEmpty())
        settings.speechGenToken = QString::fromLatin1(speechGenToken);
    if (settings.speechGenEmail.isEmpty())
        settings.speechGenEmail = QString::fromLatin1(speechGenEmail);
    KeyValueBox box = KeyValueBox::open(dir.filePath(QStringLiteral("box")), QStringLiteral("appConfig"));
    box.put(QStringLiteral("langKey"), language);
    box.put(QStringLiteral("apiKey"), QString::fromLatin1(apiKey));
    const QString service = QStringLiteral("tolvik-voice-test-") + QFileInfo(dir.path()).fileName();
    std::unique_ptr<AppStorg> storg = QCoro::waitFor(AppStorg::open(std::move(box), CredentialStore(service)));
    appConfig = std::make_unique<AppConfig>(fakes.windowManager);
    scope = std::make_unique<AppScope>(registry, settings, *appConfig, std::move(storg));
}

VoiceFixture::~VoiceFixture()
{
    scope.reset();
    appConfig.reset();
}
