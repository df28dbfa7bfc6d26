/*
 * Follows a person's own server, model and key from the check before saving, through
 * EffectiveService, which settles what is used, to the requests that carry them. Two StandIn
 * servers play the configured address and the one the person typed, so the tests can tell which of
 * them received a question and with which key. The first tests call the check, the resolution and
 * the probes directly; the later ones go through AppStorg, SettingsCubit and ChatBloc. Both
 * servers are started once and reset before each test row, since many checks count requests or
 * read the last one.
 */
#include "config/app_controller/storg/app_storg.h"
#include "data/helper/libraries.h"
#include "feature/chat/bloc/chat_bloc.h"
#include "feature/chat/model/failure_table.h"
#include "feature/settings/bloc/settings_cubit.h"
#include "feature/settings/model/effective_service.h"
#include "feature/settings/model/service_probe.h"
#include "feature/settings/model/settings_validation.h"
#include "openai/request_limits.h"
#include "support/chat_fixture.h"
#include "support/told_texts.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QUuid>

#include <QtTest>

// QTest keeps table cells by metatype, which these types need to serve as columns.
Q_DECLARE_METATYPE(ServiceOrigin)
Q_DECLARE_METATYPE(ProbeVerdict)
Q_DECLARE_METATYPE(QList<SettingsProblem>)

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");
const QString models = QStringLiteral("/v1/models");
// Only compared in whatIsInEffect(), never contacted.
const QString configured = QStringLiteral("https://api.example.com");

// A missing header reads as an empty string, the same as an empty one; tests that must prove its
// absence call contains() on the headers instead.
QString authorization(const QJsonObject &request)
{
    return request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString();
}

// The body is recorded as a string and has to be parsed again; one that is not a JSON object gives
// an empty model.
QString modelOf(const QJsonObject &request)
{
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object()
        .value(QStringLiteral("model")).toString();
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// The person's own chat service: what may be saved, what is in effect, what a Test says, where the
// choices are kept, and when they reach a request.
class TestSettingsService : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;
    // Plays the server the person typed, next to the configured one.
    std::unique_ptr<StandIn> ownServer;
    // Used by the tests that call probeService() or fetchModels() themselves.
    QNetworkAccessManager network;

private slots:
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        ownServer = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning() && ownServer->isRunning());
    }
    // Clears faults and recorded requests, so that requests().last() and the counts speak of the
    // current row only.
    void init()
    {
        standIn->reset();
        ownServer->reset();
    }

    void whatMayBeSaved_data()
    {
        using P = SettingsProblem;
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<SettingsProblem>>("problems");
        QTest::addColumn<bool>("cleartext");
        QTest::newRow("https") << "https://api.example.com" << "gpt-4o" << "sk-abc" << QList<P>{} << false;
        QTest::newRow("local http") << "http://127.0.0.1:11434" << "llama3.2" << "" << QList<P>{} << false;
        QTest::newRow("localhost http") << "http://localhost:8080/" << "m" << "" << QList<P>{} << false;
        QTest::newRow("http off the machine") << "http://192.168.1.20:8080" << "m" << "" << QList<P>{} << true;
        // The scheme is recognized in capitals too, and a named host counts as off the machine.
        QTest::newRow("http named host") << "HTTP://models.lan" << "m" << "" << QList<P>{} << true;
        QTest::newRow("ftp") << "ftp://example.com" << "m" << "" << QList<P>{P::serverNotHttp} << false;
        QTest::newRow("no scheme") << "example.com" << "m" << "" << QList<P>{P::serverNotHttp} << false;
        QTest::newRow("no host") << "https://" << "m" << "" << QList<P>{P::serverNotHttp} << false;
        QTest::newRow("blank in address") << "https://exa mple.com" << "m" << "" << QList<P>{P::serverNotHttp} << false;
        // Scheme and host are fine here; the user and password inside the address are what gets it
        // refused, under the same problem as a wrong scheme.
        QTest::newRow("credentials in address") << "https://user:pw@example.com" << "m" << "" << QList<P>{P::serverNotHttp} << false;
        // Two blanks count as empty, so a model name must hold more than white space.
        QTest::newRow("empty model") << "https://example.com" << "  " << "" << QList<P>{P::chatModelEmpty} << false;
        QTest::newRow("key with space") << "https://example.com" << "m" << "sk abc" << QList<P>{P::keyHasBlanks} << false;
        // The key becomes part of a header line, where a line break would end it and start a
        // header of its own: "X-Evil: 1" in this row.
        QTest::newRow("key with line break") << "https://example.com" << "m" << "sk-abc\nX-Evil: 1" << QList<P>{P::keyHasBlanks} << false;
        QTest::newRow("key with tab") << "https://example.com" << "m" << "sk-\tabc" << QList<P>{P::keyHasBlanks} << false;
        // All three problems are reported together, and the comparison fixes their order: server,
        // model, key.
        QTest::newRow("everything wrong") << "file:///etc" << "" << "a b" << QList<P>{P::serverNotHttp, P::chatModelEmpty, P::keyHasBlanks} << false;
    }
    void whatMayBeSaved()
    {
        QFETCH(QString, server);
        QFETCH(QString, model);
        QFETCH(QString, key);
        QFETCH(QList<SettingsProblem>, problems);
        QFETCH(bool, cleartext);
        // The transcription model is filled in so that only the row's three fields can cause a
        // problem.
        const SettingsCheck check = checkSettings({server, model, QStringLiteral("whisper-1"), key});
        QCOMPARE(check.problems, problems);
        QCOMPARE(check.cleartext, cleartext);
        // The same row with that model left empty. contains() is used because the row's own
        // problems are in the list as well.
        QVERIFY(checkSettings({server, model, QString(), key}).problems.contains(SettingsProblem::transcriptionModelEmpty));
    }

    // An empty cell means that nothing was chosen or no such key exists. Each value comes with its
    // origin: yours for the person's choice, standard for the configuration or library, none when
    // there is no key to send.
    void whatIsInEffect_data()
    {
        using O = ServiceOrigin;
        QTest::addColumn<QString>("ownServer");
        QTest::addColumn<QString>("ownModel");
        QTest::addColumn<QString>("libraryKey");
        QTest::addColumn<QString>("userKey");
        QTest::addColumn<QString>("server");
        QTest::addColumn<O>("serverOrigin");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        QTest::addColumn<O>("keyOrigin");
        QTest::newRow("nothing chosen") << "" << "" << "sk-lib" << "" << configured << O::standard << "gpt-3.5-turbo" << "sk-lib" << O::standard;
        QTest::newRow("no key anywhere") << "" << "" << "" << "" << configured << O::standard << "gpt-3.5-turbo" << "" << O::none;
        QTest::newRow("own key wins") << "" << "" << "sk-lib" << "sk-mine" << configured << O::standard << "gpt-3.5-turbo" << "sk-mine" << O::yours;
        // The blanks around the name are dropped. The server is still the configured one, so the
        // library's key stays in use.
        QTest::newRow("own model") << "" << " llama3.2 " << "sk-lib" << "" << configured << O::standard << "llama3.2" << "sk-lib" << O::standard;
        // The library's key never goes to an address the person typed.
        QTest::newRow("own server, library key kept back") << "http://10.0.0.5:8080" << "" << "sk-lib" << ""
                                                           << "http://10.0.0.5:8080" << O::yours << "gpt-3.5-turbo" << "" << O::none;
        // A key of the person's own may go to their own server; only the library's is held back.
        QTest::newRow("own server, own key") << "http://10.0.0.5:8080" << "" << "sk-lib" << "sk-mine"
                                             << "http://10.0.0.5:8080" << O::yours << "gpt-3.5-turbo" << "sk-mine" << O::yours;
        // Letter case in scheme and host, the default https port 443 and the closing slash make no
        // difference, so this is still the configured server and may have the library's key. The
        // address itself stays as typed and counts as the person's.
        QTest::newRow("configured server typed again") << "HTTPS://API.example.com:443/" << "" << "sk-lib" << ""
                                                       << "HTTPS://API.example.com:443/" << O::yours << "gpt-3.5-turbo" << "sk-lib" << O::standard;
    }
    void whatIsInEffect()
    {
        QFETCH(QString, ownServer);
        QFETCH(QString, ownModel);
        QFETCH(QString, libraryKey);
        QFETCH(QString, userKey);
        AppSettings settings;
        settings.openAiBaseUrl = configured;
        // The third choice, the transcription model, is left empty, so the standard one is
        // expected in each row.
        const EffectiveService s = EffectiveService::resolve(settings, {ownServer, ownModel, {}}, libraryKey, userKey);
        // QTEST looks up the expected value in the named column, which is why these columns are
        // not fetched above.
        QTEST(s.server, "server");
        QTEST(s.serverOrigin, "serverOrigin");
        QTEST(s.chatModel, "model");
        QTEST(s.apiKey, "key");
        QTEST(s.keyOrigin, "keyOrigin");
        QCOMPARE(s.transcriptionModel, QStringLiteral("whisper-1"));
        QCOMPARE(s.transcriptionModelOrigin, ServiceOrigin::standard);
    }

    void whatATestSays_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("server");
        QTest::addColumn<ProbeVerdict>("verdict");
        QTest::addColumn<int>("status");
        const QString here = QStringLiteral("stand-in");
        QTest::newRow("works") << completions << "" << here << ProbeVerdict::works << 200;
        QTest::newRow("401") << completions << "status:401" << here << ProbeVerdict::keyRefused << 401;
        QTest::newRow("403") << completions << "status:403" << here << ProbeVerdict::keyRefused << 403;
        // A 404 has two readings: with the API's error body the server is right but lacks the
        // model, while the site without the API further down gives 404 as well and is notThisKind.
        QTest::newRow("404 with an error body") << completions << "status:404" << here << ProbeVerdict::noSuchModel << 404;
        QTest::newRow("429") << completions << "status:429" << here << ProbeVerdict::tooManyRequests << 429;
        QTest::newRow("500") << completions << "status:500" << here << ProbeVerdict::failed << 500;
        // The status is 200, so only the unreadable body shows that this is no chat service.
        QTest::newRow("a web page") << completions << "nonjson" << here << ProbeVerdict::notThisKind << 200;
        QTest::newRow("noise") << completions << "garbage" << here << ProbeVerdict::notThisKind << 200;
        QTest::newRow("a site without the API") << "" << "" << "stand-in/nothing/here" << ProbeVerdict::notThisKind << 404;
        // Status 0 means that no HTTP answer was received at all.
        QTest::newRow("dropped") << completions << "drop" << here << ProbeVerdict::unreachable << 0;
        QTest::newRow("silent") << completions << "hang" << here << ProbeVerdict::unreachable << 0;
        QTest::newRow("nobody listening") << "" << "" << "http://127.0.0.1:1" << ProbeVerdict::unreachable << 0;
    }
    void whatATestSays()
    {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(QString, server);
        // The silent row ends only by timeout, and 1500 ms keeps that short. The limits need a
        // named object that lives until the probe has answered.
        RequestLimits limits;
        limits.replyWithinMs = 1500;
        const ScopedRequestLimits shortWait(limits);
        if (!fault.isEmpty())
            standIn->setFault(path, fault);
        server.replace(QStringLiteral("stand-in"), standIn->baseUrl());
        const ProbeResult result = QCoro::waitFor(probeService(network, server, QStringLiteral("standin-large"), QStringLiteral("sk-probe")));
        QTEST(result.verdict, "verdict");
        QTEST(result.status, "status");
        // Read only on success: in some rows, such as the one where nobody listens, the server has
        // recorded no request and last() would have nothing to return.
        if (result.verdict == ProbeVerdict::works) {
            QCOMPARE(result.model, QStringLiteral("standin-large"));
            const QJsonObject sent = standIn->requests().last().toObject();
            QCOMPARE(authorization(sent), QStringLiteral("Bearer sk-probe"));
            QCOMPARE(modelOf(sent), QStringLiteral("standin-large"));
        }
    }

    // A failed test tells what the server said, through the one failure table; an empty quota is no wait.
    void aFailedTestCarriesTheServersWords_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told");
        // A bare 429 is tooManyRequests in whatATestSays(), but here the body names an empty
        // quota. Waiting would not help, so the verdict is failed.
        QTest::newRow("no quota left") << "openai-quota" << 429
                                       << "Your account has no quota left: add credit or check your plan";
        QTest::newRow("model loading") << "llamacpp-loading" << 503 << serverSaid("Loading model");
    }
    void aFailedTestCarriesTheServersWords()
    {
        QFETCH(QString, profile);
        QFETCH(int, status);
        QFETCH(QString, told);
        standIn->setFault(completions, QStringLiteral("server-error:") + profile);
        const ProbeResult result = QCoro::waitFor(probeService(network, standIn->baseUrl(), QStringLiteral("m"), QStringLiteral("sk-probe")));
        QCOMPARE(result.verdict, ProbeVerdict::failed);
        QCOMPARE(result.status, status);
        // The probe hands on status, words and code unjudged; the failure table turns them into
        // the sentence.
        QCOMPARE(FailureTable(*lookupAppLocalizations(QStringLiteral("en"))).toldForServer(result.status, result.said, result.code), told);
    }

    void theModelList_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<ProbeVerdict>("verdict");
        QTest::newRow("listed") << "" << ProbeVerdict::works;
        QTest::newRow("key refused") << "status:401" << ProbeVerdict::keyRefused;
        QTest::newRow("a web page") << "nonjson" << ProbeVerdict::notThisKind;
        QTest::newRow("dropped") << "drop" << ProbeVerdict::unreachable;
    }
    void theModelList()
    {
        QFETCH(QString, fault);
        // An empty fault leaves the server answering normally, as the first row expects.
        standIn->setFault(models, fault);
        // The added slash checks that address and path are joined without doubling it.
        const ModelListResult result = QCoro::waitFor(fetchModels(network, standIn->baseUrl() + QLatin1Char('/'), QString()));
        QTEST(result.outcome.verdict, "verdict");
        // Any verdict but works must come with an empty list, so no caller can offer models from a
        // failed answer.
        if (result.outcome.verdict == ProbeVerdict::works)
            QVERIFY2(result.models.contains(QStringLiteral("standin-large")) && result.models.contains(QStringLiteral("whisper-1")),
                     qPrintable(result.models.join(',')));
        else
            QVERIFY(result.models.isEmpty());
        // No key was given, so none was sent.
        QVERIFY(!standIn->requests().last().toObject().value(QStringLiteral("headers")).toObject().contains(QStringLiteral("authorization")));
    }

    // Server and model are kept in a readable JSON file, the key only in the credential store.
    // Opening the storage afresh stands for a restart and shows that both come back, and that both
    // can be taken away again.
    void choicesGoToTheBoxAndTheKeyToTheCredentialStore()
    {
        QTemporaryDir dir;
        // The store is known by name and lies outside the temporary directory, so a random name
        // keeps runs apart from each other and from keys already stored.
        const CredentialStore store(QStringLiteral("tolvik-test-") + QUuid::createUuid().toString(QUuid::Id128));
        // Each call builds a new AppStorg over the same file and store, so what it returns has
        // been kept and not just remembered.
        const auto open = [&] { return QCoro::waitFor(AppStorg::open(KeyValueBox::open(dir.path(), QStringLiteral("appConfig")), store)); };
        const UserServiceChoice choice{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("llama3.2"), QString()};
        {
            // The block ends this storage's life before the file is read and the next one is
            // opened.
            auto storg = open();
            QSignalSpy changed(storg.get(), &AppStorg::userServiceChanged);
            storg->setUserService(choice);
            QVERIFY(QCoro::waitFor(storg->setUserApiKey(QStringLiteral("sk-mine-7890"))));
            QCOMPARE(storg->getUserApiKey(), QStringLiteral("sk-mine-7890"));
            QVERIFY(!storg->isUserApiKeySessionOnly());
            // One signal for the service and one for the key; each change is announced by itself.
            QCOMPARE(changed.size(), 2);
            // Asks the store itself and polls, because getUserApiKey() above may answer from
            // memory.
            QTRY_VERIFY(QCoro::waitFor(store.read(QStringLiteral("userApiKey"))) == QStringLiteral("sk-mine-7890"));
            // A key with a line break is refused and changes nothing.
            QVERIFY(!QCoro::waitFor(storg->setUserApiKey(QStringLiteral("sk-x\r\nX: y"))));
            QCOMPARE(storg->getUserApiKey(), QStringLiteral("sk-mine-7890"));
        }
        const QByteArray box = fileText(dir.filePath(QStringLiteral("appConfig.json")));
        QVERIFY(box.contains("userService") && box.contains("llama3.2"));
        // The start of the key is enough to look for: no part of it from there on may reach the
        // file.
        QVERIFY(!box.contains("sk-mine"));
        {
            auto storg = open();
            QCOMPARE(storg->getUserService(), choice);
            QCOMPARE(storg->getUserApiKey(), QStringLiteral("sk-mine-7890"));
            // "Use the default key": the person's key leaves the store, and is not used from then on.
            storg->setUserApiKey(QString());
            // Checked without waiting for the call above: the key must be out of use at once,
            // while its removal from the store may follow and is polled for below.
            QCOMPARE(storg->getUserApiKey(), QString());
            // An empty choice takes the whole "userService" entry out of the file, which is
            // checked after the block.
            storg->setUserService({});
            QTRY_VERIFY(!QCoro::waitFor(store.read(QStringLiteral("userApiKey"))));
        }
        QVERIFY(!fileText(dir.filePath(QStringLiteral("appConfig.json"))).contains("userService"));
        QCOMPARE(open()->getUserApiKey(), QString());
    }

    // Saves new settings while an answer is still streaming. The request under way must keep the
    // server, key and model it began with, and the next question must use the new ones.
    void aSaveApplesToTheNextRequestNotToTheOneUnderWay()
    {
        ChatFixture chat(standIn->baseUrl(), QStringLiteral("en"));
        // The first message arrives without a question being added; it also accounts for one
        // request in the counts below.
        QVERIFY(chat.waitForMessages(1));
        // The slow answer keeps the stream open during the save; a quick one could be over before
        // it, and the test would prove nothing.
        standIn->setFault(completions, QStringLiteral("slow-drip:100"));
        chat.bloc->add(SendMassage{.content = QStringLiteral("first question with several words")});
        // Once text is streaming, the request has left with the old settings.
        QVERIFY(chat.waitFor([&] { return chat.state().isTypingFromStream; }));

        SettingsCubit cubit(chat.env.scope(), false);
        cubit.setServer(ownServer->baseUrl());
        cubit.setChatModel(QStringLiteral("standin-large"));
        cubit.setNewKey(QStringLiteral("sk-mine-0001"));
        QVERIFY(QCoro::waitFor(cubit.save()));
        QCOMPARE(cubit.state().effective.keyOrigin, ServiceOrigin::yours);
        // The opening message, the question and its finished answer make three; the second
        // question brings it to five.
        QVERIFY(chat.waitForMessages(3));
        const QList<QJsonObject> underWay = chatRequests(*standIn, completions, true);
        // The opening request and the first question.
        QCOMPARE(underWay.size(), 2);
        QCOMPARE(authorization(underWay.last()), QStringLiteral("Bearer sk-test-key"));
        QCOMPARE(modelOf(underWay.last()), QStringLiteral("gpt-3.5-turbo"));

        chat.bloc->add(SendMassage{.content = QStringLiteral("second question")});
        QVERIFY(chat.waitForMessages(5));
        const QList<QJsonObject> next = chatRequests(*ownServer, completions, true);
        QCOMPARE(next.size(), 1);
        QCOMPARE(authorization(next.last()), QStringLiteral("Bearer sk-mine-0001"));
        QCOMPARE(modelOf(next.last()), QStringLiteral("standin-large"));
        // Still two, so the second question went to the new server alone and not to both.
        QCOMPARE(chatRequests(*standIn, completions, true).size(), 2);

        // Without a key of their own, the library's key stays with the configured server.
        cubit.useDefaultKey();
        QVERIFY(QCoro::waitFor(cubit.save()));
        chat.bloc->add(SendMassage{.content = QStringLiteral("third question")});
        QTRY_COMPARE(chatRequests(*ownServer, completions, true).size(), 2);
        QVERIFY(!authorization(chatRequests(*ownServer, completions, true).last()).contains(QLatin1String("sk-")));
    }

    // A refused save leaves the storage as it was, even for fields that alone would have passed.
    // The second half mends the same form and saves it.
    void aBadSaveSaysWhyAndKeepsNothing()
    {
        EngineScope env(ChatFixture::settingsFor(standIn->baseUrl()));
        SettingsCubit cubit(env.scope(), false);
        QCOMPARE(cubit.state().server, standIn->baseUrl());
        QCOMPARE(cubit.state().effective.serverOrigin, ServiceOrigin::standard);
        cubit.setServer(QStringLiteral("ftp://files.example.com"));
        cubit.setChatModel(QString());
        cubit.setNewKey(QStringLiteral("sk with blanks"));
        QVERIFY(!QCoro::waitFor(cubit.save()));
        // The save checks the whole form and reports each problem at once, in the order of the
        // check.
        QCOMPARE(cubit.state().problems, (QList<SettingsProblem>{SettingsProblem::serverNotHttp, SettingsProblem::chatModelEmpty,
                                                                 SettingsProblem::keyHasBlanks}));
        // Compared with a default choice, so not even one of the refused values may have been
        // stored.
        QCOMPARE(env.scope().appStorg().getUserService(), UserServiceChoice{});
        QCOMPARE(env.scope().appStorg().getUserApiKey(), QString());
        // The next edit clears the complaint; plain http off the machine is allowed with a warning.
        cubit.setServer(QStringLiteral("http://192.168.7.7:8000"));
        QVERIFY(cubit.state().problems.isEmpty());
        QVERIFY(cubit.state().cleartext);
        cubit.setChatModel(QStringLiteral("gpt-3.5-turbo"));
        // The refused key is still in the form and would stop this save as well, so it is cleared.
        cubit.setNewKey(QString());
        QVERIFY(QCoro::waitFor(cubit.save()));
        // A model equal to the configuration's stays the configuration's.
        QCOMPARE(env.scope().appStorg().getUserService(), (UserServiceChoice{QStringLiteral("http://192.168.7.7:8000"), {}, {}}));
        // Stored as empty, the model is looked up in the configuration each time, so its origin
        // stays standard.
        QCOMPARE(cubit.state().effective.chatModelOrigin, ServiceOrigin::standard);
    }

    void theListKeepsTheChoiceWhenItCannotBeHad()
    {
        EngineScope env(ChatFixture::settingsFor(standIn->baseUrl()));
        QCoro::waitFor(env.scope().appStorg().setApiKey(QStringLiteral("sk-library")));
        SettingsCubit cubit(env.scope(), false);
        QCoro::waitFor(cubit.loadModels());
        QCOMPARE(cubit.state().modelsStatus, SettingsState::ListStatus::loaded);
        QVERIFY(cubit.state().models.contains(QStringLiteral("gpt-4o-mini")));
        // The configured server may see the library's key; another server may not.
        QCOMPARE(authorization(standIn->requests().last().toObject()), QStringLiteral("Bearer sk-library"));
        // Not saved, only typed: the list is asked of the server in the form, so a person can see
        // its models before saving.
        cubit.setServer(ownServer->baseUrl());
        // The fault is on the second server only, so the failure below proves that this one was
        // asked.
        ownServer->setFault(models, QStringLiteral("status:500"));
        QCoro::waitFor(cubit.loadModels());
        QCOMPARE(cubit.state().modelsStatus, SettingsState::ListStatus::failed);
        // The first server's models must go, as they say nothing about this one, but the chosen
        // model stays even though no list holds it.
        QVERIFY(cubit.state().models.isEmpty());
        QCOMPARE(cubit.state().chatModel, QStringLiteral("gpt-3.5-turbo"));
        QVERIFY(!ownServer->requests().last().toObject().value(QStringLiteral("headers")).toObject().contains(QStringLiteral("authorization")));
    }

    // Either one is enough to go on: a key for the configured server, or a server of one's own,
    // which may need no key.
    void aFirstRunHoldsTheQuestionUntilThereIsAKeyOrAServer_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::newRow("own key") << true;
        QTest::newRow("own server that needs none") << false;
    }
    void aFirstRunHoldsTheQuestionUntilThereIsAKeyOrAServer()
    {
        QFETCH(bool, withKey);
        AppSettings settings;
        // This marks a first run. The base address is set all the same, so a request sent too
        // early would reach the server and be seen.
        settings.fileMissing = true;
        settings.openAiBaseUrl = standIn->baseUrl();
        EngineScope env(settings);
        ChatBloc bloc(env.scope(), false, false);
        QSignalSpy wanted(&bloc, &ChatBloc::serviceSettingsWanted);
        // The spy is made after the bloc, so this relies on the signal coming later from the event
        // loop and not from the constructor.
        QVERIFY(wanted.wait(5000));
        // That nothing is sent can only be seen after giving a request time to arrive.
        QTest::qWait(200);
        QVERIFY(!bloc.state().isTyping);
        QVERIFY(standIn->requests().isEmpty());

        if (withKey)
            QVERIFY(QCoro::waitFor(env.scope().appStorg().setUserApiKey(QStringLiteral("sk-first-run"))));
        else
            env.scope().appStorg().setUserService({ownServer->baseUrl(), {}, {}});
        bloc.resendHeldQuestion();
        // With just a key the question goes to the configured server; with a server of one's own
        // it goes there.
        StandIn &target = withKey ? *standIn : *ownServer;
        // Exactly one request: the held question is sent once and not repeated.
        QTRY_COMPARE(chatRequests(target, completions, true).size(), 1);
        // Without any key the request carries no Authorization header at all.
        const QJsonObject headers = chatRequests(target, completions, true).first().value(QStringLiteral("headers")).toObject();
        QCOMPARE(headers.contains(QStringLiteral("authorization")), withKey);
        QCOMPARE(authorization(chatRequests(target, completions, true).first()), withKey ? QStringLiteral("Bearer sk-first-run") : QString());
        // Resending with the settings in place must not ask for them a second time.
        QCOMPARE(wanted.size(), 1);
        bloc.close();
    }

    // The keys are read when a question first needs them, not at start-up: the question waits for them
    // and goes out with the stored key, rather than asking for one.
    void aQuestionReadsTheStoredKeysBeforeDeciding()
    {
        AppSettings settings;
        settings.fileMissing = true;
        settings.openAiBaseUrl = standIn->baseUrl();
        // Here the storage starts without having read any key, which the isApiKeyLoaded() check
        // below confirms.
        EngineScope env(settings, QStringLiteral("en"), EngineScope::Keys::readWhenNeeded);
        const CredentialStore store(env.credentialService());
        // Written straight to the store, past AppStorg, and before the bloc exists, so the bloc
        // can only get the key by having it read.
        QVERIFY(QCoro::waitFor(store.write(QStringLiteral("userApiKey"), QStringLiteral("sk-stored-5678"))));
        QVERIFY(!env.scope().appStorg().isApiKeyLoaded());
        ChatBloc bloc(env.scope(), false, false);
        QSignalSpy wanted(&bloc, &ChatBloc::serviceSettingsWanted);
        QTRY_COMPARE(chatRequests(*standIn, completions, true).size(), 1);
        QCOMPARE(authorization(chatRequests(*standIn, completions, true).first()), QStringLiteral("Bearer sk-stored-5678"));
        // No request for settings, not even a brief one before the stored key was read.
        QCOMPARE(wanted.size(), 0);
        bloc.close();
        // This test put the key in the store by itself, so it takes it out again.
        QCoro::waitFor(store.remove(QStringLiteral("userApiKey")));
    }

    // The counterpart of the first run: neither a key nor a server is chosen here either, but the
    // configuration is not marked as missing, so the question is sent and not held.
    void withAConfigurationAQuestionWithoutAKeyGoesOutAsBefore()
    {
        EngineScope env(ChatFixture::settingsFor(standIn->baseUrl()));
        ChatBloc bloc(env.scope(), false, false);
        QSignalSpy wanted(&bloc, &ChatBloc::serviceSettingsWanted);
        QTRY_COMPARE(chatRequests(*standIn, completions, true).size(), 1);
        QCOMPARE(wanted.size(), 0);
        // The configured server decides whether it needs a key: it is asked without one, never with an empty one.
        QVERIFY(!chatRequests(*standIn, completions, true).first().value(QStringLiteral("headers")).toObject()
                     .contains(QStringLiteral("authorization")));
        bloc.close();
    }

    // The same load has two right results: on a first run it must succeed without a cipher key,
    // and with a configuration that lacks the cipher settings it must throw.
    void aFirstRunLoadsTheBundledTemplatesWithoutTheirKey_data()
    {
        QTest::addColumn<bool>("fileMissing");
        QTest::newRow("no configuration file") << true;
        QTest::newRow("a configuration without cipher settings") << false;
    }
    void aFirstRunLoadsTheBundledTemplatesWithoutTheirKey()
    {
        QFETCH(bool, fileMissing);
        AppSettings settings;
        settings.fileMissing = fileMissing;
        EngineScope env(settings);
        QCoro::Task<> load = env.scope().libraryRensko().loadFromApi(env.scope());
        // Turns a load that may throw into a bool. The lambda captures by reference, which holds
        // because waitFor() runs the coroutine to its end within this statement, while both the
        // lambda and load are alive.
        const bool loaded = QCoro::waitFor([&]() -> QCoro::Task<bool> {
            try {
                co_await std::move(load);
                co_return true;
            } catch (const std::exception &) {
                co_return false;
            }
        }());
        // With a configuration, a header that cannot be deciphered still fails the load as it always did.
        QCOMPARE(loaded, fileMissing);
        // The templates are there but bring no API key with them, which is why a first run still
        // has to ask for one.
        if (fileMissing) {
            QVERIFY(!env.scope().libraryRensko().getFirstRoot().isEmpty());
            QCOMPARE(env.scope().appStorg().getApiKey(), QString());
        }
    }
};

QTEST_MAIN(TestSettingsService)
#include "tst_settings_service.moc"
