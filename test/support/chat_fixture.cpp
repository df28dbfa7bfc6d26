#include "chat_fixture.h"

#include "config/app_controller/storg/app_storg.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>

AppSettings ChatFixture::settingsFor(const QString &baseUrl)
{
    AppSettings settings;
    settings.openAiBaseUrl = baseUrl;
    settings.chatbaseBaseUrl = baseUrl;
    settings.chatbaseApiKey = QLatin1String(chatbaseKey);
    settings.chatbaseChatbotId = QLatin1String(chatbotId);
    return settings;
}

ChatFixture::ChatFixture(const QString &baseUrl, const QString &lang, bool isPrivate, bool isCustomLibrary,
                         const QString &massageCustomLibrary)
    : ChatFixture(settingsFor(baseUrl), lang, isPrivate, isCustomLibrary, massageCustomLibrary)
{
}

ChatFixture::ChatFixture(AppSettings settings, const QString &lang, bool isPrivate, bool isCustomLibrary,
                         const QString &massageCustomLibrary)
    : env(std::move(settings), lang)
{
    // The key is set before the bloc exists. The recorder comes last, as it copies the bloc's
    // current state as its starting point.
    env.scope().appStorg().setApiKey(QLatin1String(apiKey));
    bloc = std::make_unique<ChatBloc>(env.scope(), isPrivate, isCustomLibrary, massageCustomLibrary);
    recorder = std::make_unique<ChatRecorder>(*bloc);
}

ChatFixture::~ChatFixture()
{
    // The recorder goes first, so nothing the bloc might publish during its own teardown is
    // recorded. Both go before env, whose scope the bloc was built on.
    recorder.reset();
    bloc.reset();
}

bool ChatFixture::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool ChatFixture::settle()
{
    // Shared by all fixtures in the process, so each call waits for a text of its own ("marker 1",
    // then "marker 2") and an older toast cannot end the wait early.
    static int n = 0;
    const QString marker = QStringLiteral("marker %1").arg(++n);
    bloc->add(AddErrorMassage{marker});
    return waitFor([&] { return state().errorMassageInToast == marker; });
}

bool ChatFixture::hasMessages(int count) const
{
    const ChatState &s = state();
    const auto &list = s.isPrivate ? s.massagesChatBoot : s.massagesDorvi;
    // The count must match exactly: a wait for 2 messages does not end on a list of 3.
    return list.size() == count && !s.isTyping && !s.isTypingFromStream;
}

bool ChatFixture::waitForMessages(int count, int timeoutMs)
{
    return waitFor([this, count] { return hasMessages(count); }, timeoutMs);
}

bool ChatFixture::runUntilMessages(int count, int timeoutMs)
{
    // If the count is already reached, no further stateChanged may come, and the loop would run
    // until the timeout.
    if (hasMessages(count))
        return true;
    QEventLoop loop;
    // The loop is the context of both the timer and the connection, so neither can fire into these
    // locals after the function returns.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(bloc.get(), &ChatBloc::stateChanged, &loop, [&] {
        if (hasMessages(count))
            loop.quit();
    });
    loop.exec();
    // Success and timeout both just quit the loop, so the state is asked again to tell them apart.
    return hasMessages(count);
}

QList<QJsonObject> chatRequests(StandIn &standIn, const QString &path, std::optional<bool> streamed)
{
    QList<QJsonObject> out;
    for (const QJsonValue &value : standIn.requests()) {
        const QJsonObject request = value.toObject();
        if (request.value(QStringLiteral("path")).toString() != path)
            continue;
        const QJsonObject body = QJsonDocument::fromJson(requestBody(request)).object();
        // A body without "stream" counts as false, so it is kept for streamed = false and dropped
        // for true; with no value given both kinds pass.
        if (streamed && body.value(QStringLiteral("stream")).toBool() != *streamed)
            continue;
        out.append(request);
    }
    return out;
}

QByteArray requestBody(const QJsonObject &request)
{
    return request.value(QStringLiteral("body")).toString().toUtf8();
}

QString sentHistory(const QJsonObject &request)
{
    // A body that is not JSON yields an empty array here, and so the text "[]".
    const QJsonArray messages = QJsonDocument::fromJson(requestBody(request)).object().value(QStringLiteral("messages")).toArray();
    QList<HistoryEntry> entries;
    for (const QJsonValue &m : messages)
        entries.append({m.toObject().value(QStringLiteral("role")).toString(), m.toObject().value(QStringLiteral("content")).toString()});
    return ChatRecorder::history(entries);
}
