#include "feature/chat/model/api_service.h"
#include "support/form_fields.h"
#include "support/stand_in.h"
#include "support/task_outcome.h"
#include "support/voice_fixture.h"

#include "support/told_texts.h"

#include <QtTest>

namespace {

// Builds the expected markup for one run. The space before the equals sign is part of the text
// compared. The spoken text is added after arg has run, so a percent sign in it cannot be taken
// for a placeholder.
QString dialog(const char *voice, const QString &text)
{
    return QStringLiteral("<dialog voice ='%1' emotion='0' speed='1.0'>").arg(QLatin1String(voice)) + text + QStringLiteral("</dialog>");
}

// Keeps the order of the log and gives an empty array when nothing matches, so callers check the
// size or are sure of a request before they use first().
QJsonArray requestsTo(const QJsonArray &all, const QString &path)
{
    QJsonArray matching;
    for (const QJsonValue &request : all) {
        if (request.toObject().value(QStringLiteral("path")).toString() == path)
            matching.append(request);
    }
    return matching;
}

} // namespace

// Read-aloud's service calls against the stand-in's translation and speech services.
class TestReadAloudService : public QObject {
    Q_OBJECT
    StandIn standIn;

private slots:
    void initTestCase() { QVERIFY(standIn.isRunning()); }
    // Qt Test runs this before each test function and each data row. Tests that take the first
    // logged request or count requests depend on a log that starts afresh.
    void init() { standIn.reset(); }

    void detectsTheLanguageOfARunThroughTheTranslationEndpoint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lang");
        QTest::newRow("english") << QStringLiteral("Hello world") << "en";
        QTest::newRow("arabic") << QStringLiteral("مرحبا بكم") << "ar";
        QTest::newRow("french") << QStringLiteral("Bonjour à tous") << "fr";
        QTest::newRow("spanish") << QStringLiteral("¿Dónde está?") << "es";
        QTest::newRow("german") << QStringLiteral("Schöne Grüße") << "de";
        QTest::newRow("turkish") << QStringLiteral("Günaydın dostum") << "tr";
        QTest::newRow("russian") << QStringLiteral("Привет мир") << "ru";
        QTest::newRow("chinese") << QStringLiteral("你好世界") << "zh";
        QTest::newRow("urdu") << QStringLiteral("یہ کتاب ہے") << "ur";
        QTest::newRow("hindi") << QStringLiteral("नमस्ते दुनिया") << "hi";
        QTest::newRow("twi") << QStringLiteral("Mepɛ sɛ meka") << "tw";
        // Croatian has no name of its own in the result: it gives "hi", the same as the Hindi row.
        // The Japanese text in the next row gives "ar".
        QTest::newRow("croatian reads as automatic") << QStringLiteral("Dobar dan, čovječe") << "hi";
        QTest::newRow("unlisted language") << QStringLiteral("こんにちは") << "ar";
        // In a query, "&" would end the text, and "%", "+" and "=" have meanings of their own, so
        // the text must be percent-encoded to arrive whole.
        QTest::newRow("symbols travel encoded") << QStringLiteral("Dobar dan & 100% + čovječe=") << "hi";
    }
    void detectsTheLanguageOfARunThroughTheTranslationEndpoint()
    {
        QFETCH(QString, text);
        QFETCH(QString, lang);
        VoiceFixture fixture(standIn.baseUrl());
        QCOMPARE(langChatName(*outcomeOf(fixture.api.detectLanguage(text)).value), lang);
        // One run needs one detection, so the first logged request is the one made by the call
        // above.
        const QJsonObject request = standIn.requests().first().toObject();
        QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/translate_a/single"));
        // The query carries tl=hr in every row, whatever language the text is in.
        QVERIFY(request.value(QStringLiteral("query")).toString().contains(QLatin1String("tl=hr")));
    }

    void anUnreachableTranslationEndpointCountsAsTwi_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("error status") << "status:503";
        QTest::newRow("dropped") << "drop";
        QTest::newRow("not json") << "nonjson";
    }
    void anUnreachableTranslationEndpointCountsAsTwi()
    {
        QFETCH(QString, fault);
        // The fault must be in place before the call. The text is one that gives "en" when the
        // service works, so a result of tw can only come from the failure.
        standIn.setFault(QStringLiteral("/translate_a/single"), fault);
        VoiceFixture fixture(standIn.baseUrl());
        QCOMPARE(*outcomeOf(fixture.api.detectLanguage(QStringLiteral("Hello world"))).value, LangChat::tw);
    }

    void speaksAMixedMessageAsOneRequestInDialogueMarkup()
    {
        VoiceFixture fixture(standIn.baseUrl());
        // One message with all that needs handling: brackets, two scripts and a link. It should
        // give three runs, Latin, Arabic and Latin again, with the brackets and the link left out
        // of the speech.
        ChatModel message{.content = QStringLiteral("Tolvik (your assistant) says مرحبا بكم في https://tolvik.example.com/help today"),
                          .sender = 1, .lang = LangChat::en};
        const auto address = outcomeOf(fixture.api.getAudioForText(makeCancelToken(), message));
        QCOMPARE(address.failure, QString());
        QVERIFY2(address.value->startsWith(standIn.baseUrl() + QStringLiteral("/texttomp3/")), qPrintable(*address.value));

        const QJsonArray all = standIn.requests();
        // One detection for each of the three runs, but a single speech request for them all.
        QCOMPARE(requestsTo(all, QStringLiteral("/translate_a/single")).size(), 3);
        const QJsonArray speech = requestsTo(all, QStringLiteral("/index.php"));
        QCOMPARE(speech.size(), 1);
        QCOMPARE(speech.first().toObject().value(QStringLiteral("query")).toString(), QStringLiteral("r=api/text"));
        const QList<LoggedField> fields = formFields(speech.first().toObject());
        QStringList names;
        for (const LoggedField &field : fields)
            names << field.name;
        // Fixes the names and their order, and on a mismatch leaves the test, so the lookups by
        // position below cannot hit a wrong or missing field.
        QCOMPARE(names, (QStringList{"token", "email", "voice", "text", "format"}));
        QCOMPARE(fields.at(0).value, QLatin1String(VoiceFixture::speechGenToken));
        QCOMPARE(fields.at(1).value, QLatin1String(VoiceFixture::speechGenEmail));
        QCOMPARE(fields.at(2).value, QStringLiteral("Christopher"));
        // The voice changes with the run: Christopher for the English ones, Hamed for the Arabic
        // one. The Arabic run keeps its last space, while the first run ends without one.
        QCOMPARE(fields.at(3).value, dialog("Christopher", QStringLiteral("Tolvik your assistant says"))
                                         + dialog("Hamed", QStringLiteral("مرحبا بكم في "))
                                         + dialog("Christopher", QStringLiteral("today")));
        QCOMPARE(fields.at(4).value, QStringLiteral("mp3"));
    }

    void aMessageWithoutLanguageAsksForTheArabicVoice()
    {
        VoiceFixture fixture(standIn.baseUrl());
        QCOMPARE(outcomeOf(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("hello"), 1))).failure, QString());
        const QList<LoggedField> fields = formFields(requestsTo(standIn.requests(), QStringLiteral("/index.php")).first().toObject());
        // The voice field and the markup can differ: the message has no language, so the field
        // names Hamed, while the text is detected as English and is spoken by Christopher.
        QCOMPARE(fields.at(2).value, QStringLiteral("Hamed"));
        QCOMPARE(fields.at(3).value, dialog("Christopher", QStringLiteral("hello")));
    }

    void withoutTranslationTheRequestGoesOnInTwi()
    {
        standIn.setFault(QStringLiteral("/translate_a/single"), QStringLiteral("status:500"));
        VoiceFixture fixture(standIn.baseUrl());
        // The failed detection does not fail the call; the speech request is still made.
        QCOMPARE(outcomeOf(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("hello مرحبا"), 1))).failure,
                 QString());
        const QList<LoggedField> fields = formFields(requestsTo(standIn.requests(), QStringLiteral("/index.php")).first().toObject());
        // Both scripts end up in one dialog with a single voice, where a working translation
        // service would have led to separate runs.
        QCOMPARE(fields.at(3).value, dialog("Willem", QStringLiteral("hello مرحبا")));
    }

    void serviceFailuresNeverShowTheServicesOwnText_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failure");
        // A refusal, an answer without a file and an answer that is not JSON all lead to the same
        // general text, while a dropped connection is told as a missing one.
        QTest::newRow("status -1") << "refuse" << "Something went wrong ,please try again";
        QTest::newRow("no file") << "nofile" << "Something went wrong ,please try again";
        QTest::newRow("not json") << "nonjson" << "Something went wrong ,please try again";
        QTest::newRow("error status") << "status:502" << serverSaid("stand-in fault");
        QTest::newRow("dropped") << "drop" << "No internet connection";
    }
    void serviceFailuresNeverShowTheServicesOwnText()
    {
        QFETCH(QString, fault);
        QFETCH(QString, failure);
        // Only the speech path is at fault; language detection still answers, so the failure comes
        // from the speech request.
        standIn.setFault(QStringLiteral("/index.php"), fault);
        VoiceFixture fixture(standIn.baseUrl());
        QCOMPARE(outcomeOf(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("hello"), 1))).failure, failure);
    }

    void failureTextsFollowTheInterfaceLanguage()
    {
        standIn.setFault(QStringLiteral("/index.php"), QStringLiteral("refuse"));
        // The same fault as in the "status -1" row above; only the interface language differs, and
        // with it the text.
        VoiceFixture fixture(standIn.baseUrl(), {}, QStringLiteral("ar"));
        QCOMPARE(outcomeOf(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("hello"), 1))).failure,
                 QStringLiteral("حدث خطأ ما، يرجى المحاولة مرة أخرى"));
    }

    // Offline, only this machine is reachable: a service elsewhere is not asked.
    void offlineNothingIsAsked()
    {
        // The address has to be foreign, because one on this machine counts as reachable even
        // offline. Names under .invalid are reserved and never resolve, so a request sent by
        // mistake would reach no real server.
        VoiceFixture fixture(QStringLiteral("http://speech.example.invalid"));
        fixture.fakes().connectivity->online = false;
        QCOMPARE(outcomeOf(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("hello"), 1))).failure,
                 QStringLiteral("No internet connection"));
        QCOMPARE(standIn.requests().size(), 0);
    }

    void cancellingWhileTheSpeechIsMadeSaysProcessCanceled()
    {
        standIn.setFault(QStringLiteral("/index.php"), QStringLiteral("hang"));
        VoiceFixture fixture(standIn.baseUrl());
        const CancelTokenPtr token = makeCancelToken();
        auto speech = fixture.api.getAudioForText(token, *makeChatModel(QStringLiteral("hello"), 1));
        QTRY_COMPARE(requestsTo(standIn.requests(), QStringLiteral("/index.php")).size(), 1);
        token->cancel(QStringLiteral("Process Canceled"));
        // The reason given to cancel comes back as the failure text. The task is moved because
        // outcomeOf takes it over.
        QCOMPARE(outcomeOf(std::move(speech)).failure, QStringLiteral("Process Canceled"));
    }

    void cancellingWhileLanguagesAreDetectedAsksForNoSpeech()
    {
        standIn.setFault(QStringLiteral("/translate_a/single"), QStringLiteral("hang"));
        VoiceFixture fixture(standIn.baseUrl());
        const CancelTokenPtr token = makeCancelToken();
        auto speech = fixture.api.getAudioForText(token, *makeChatModel(QStringLiteral("hello مرحبا"), 1));
        // Here the call hangs one step earlier, in language detection, so the cancel comes before
        // the speech request could be put together.
        QTRY_COMPARE(standIn.requests().size(), 1);
        token->cancel(QStringLiteral("Process Canceled"));
        QCOMPARE(outcomeOf(std::move(speech)).failure, QStringLiteral("Process Canceled"));
        // Counted after the outcome is known, when the cancelled call has ended, so a late speech
        // request would show up here.
        QCOMPARE(requestsTo(standIn.requests(), QStringLiteral("/index.php")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestReadAloudService)
#include "tst_read_aloud_service.moc"
