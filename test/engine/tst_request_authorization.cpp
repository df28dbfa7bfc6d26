/*
 * Sends requests from the chat blocs, the language question, the transcription and the settings
 * page to one StandIn server, then checks the Authorization header of each request it recorded.
 * The round runs twice, once with a key and once without. The headers are checked only at the end,
 * so the senders must have reached the server by then; the set of recorded paths proves that none
 * was missed and that no other path was asked.
 */
#include "config/app_controller/storg/app_storg.h"
#include "feature/chat/bloc/chat_bloc.h"
#include "feature/chat/model/api_service.h"
#include "feature/chat/model/voice_recording.h"
#include "feature/settings/bloc/settings_cubit.h"
#include "support/chat_fixture.h"
#include "support/task_outcome.h"

#include <QFile>
#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");
const QString documentBot = QStringLiteral("/api/v1/chat");
const QString transcriptions = QStringLiteral("/v1/audio/transcriptions");
const QString models = QStringLiteral("/v1/models");

QJsonObject headersOf(const QJsonValue &request)
{
    return request.toObject().value(QStringLiteral("headers")).toObject();
}

} // namespace

// Every request to a service carries its key one way: "Authorization: Bearer <key>" with a key, and no
// Authorization header at all without one, never an empty "Bearer ".
class TestRequestAuthorization : public QObject {
    Q_OBJECT
    StandIn standIn;

private slots:
    void initTestCase() { QVERIFY(standIn.isRunning()); }
    // The path set and the counts are taken from the whole recording, so requests of an earlier
    // row must be gone.
    void init() { standIn.reset(); }

    void oneRuleForEveryRequest_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("a key") << "sk-rule-1234";
        QTest::newRow("no key") << "";
    }
    void oneRuleForEveryRequest()
    {
        QFETCH(QString, key);
        AppSettings settings = ChatFixture::settingsFor(standIn.baseUrl());
        // The key is put in two places, the settings here and the app storage below, and requests
        // built from either must follow the same rule.
        settings.chatbaseApiKey = key;
        EngineScope env(settings);
        if (!key.isEmpty())
            QCoro::waitFor(env.scope().appStorg().setApiKey(key));

        // The smart assistant's streamed answer and the private assistant's document bot.
        ChatBloc smart(env.scope(), false, false);
        ChatBloc privately(env.scope(), true, false);
        // No question is added here: both blocs send a first request by themselves, and they are
        // closed once those have arrived.
        QTRY_VERIFY(standIn.requestsTo(completions) >= 1 && standIn.requestsTo(documentBot) == 1);
        smart.close();
        privately.close();
        // The question that names an answer's language.
        ApiService api(env.scope());
        // The outcome is dropped, because only the request that was sent matters here.
        outcomeOf(api.getLangCode(makeCancelToken(), QStringLiteral("What language is this?")));
        // Voice input's transcription.
        const QString recording = voice_recording::recordingPath(env.fakes().directories->applicationSupport());
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("0000001c667479704d344120000000004d34412069736f6d6d703432"));
        // Closing flushes the bytes to disk before the upload reads the file.
        file.close();
        outcomeOf(api.convertAudioToText(recording, makeCancelToken()));
        // Settings: the model list and a Test.
        SettingsCubit cubit(env.scope(), false);
        QCoro::waitFor(cubit.loadModels());
        QCoro::waitFor(cubit.test());

        QSet<QString> paths;
        for (const QJsonValue &request : standIn.requests()) {
            const QString path = request.toObject().value(QStringLiteral("path")).toString();
            paths.insert(path);
            const QJsonObject headers = headersOf(request);
            if (key.isEmpty())
                QVERIFY2(!headers.contains(QStringLiteral("authorization")),
                         qPrintable(path + QStringLiteral(": ") + headers.value(QStringLiteral("authorization")).toString()));
            else
                QCOMPARE(headers.value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer ") + key);
        }
        // Compared as whole sets, so a service that sent nothing fails the test just as an
        // unexpected path does.
        QCOMPARE(paths, (QSet<QString>{completions, documentBot, transcriptions, models}));
        QVERIFY(chatRequests(standIn, completions, true).size() >= 1);
        // The language question and the settings Test share the smart assistant's path, so the
        // path set cannot tell whether they were sent; these counts can.
        QVERIFY(chatRequests(standIn, completions, false).size() >= 2);
    }
};

QTEST_MAIN(TestRequestAuthorization)
#include "tst_request_authorization.moc"
