#include "feature/chat/model/api_service.h"
#include "feature/chat/model/voice_recording.h"
#include "openai/request_limits.h"
#include "support/form_fields.h"
#include "support/stand_in.h"
#include "support/task_outcome.h"
#include "support/told_texts.h"
#include "support/voice_fixture.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QtTest>

namespace {

const QByteArray mpeg4Header = QByteArray::fromHex("0000001c667479704d344120000000004d34412069736f6d6d703432");

} // namespace

// The transcription call against the stand-in's transcription endpoint.
class TestVoiceTranscription : public QObject {
    Q_OBJECT
    StandIn standIn;

    QString writeRecording(VoiceFixture &fixture, const QByteArray &content = mpeg4Header)
    {
        // The path comes from the app's own function, which is why the upload test can expect the
        // name record_audio_for_search.m4a.
        const QString path = voice_recording::recordingPath(fixture.fakes().directories->applicationSupport());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }

private slots:
    // If this fails, QtTest runs none of the tests, instead of letting each fail on its own.
    void initTestCase() { QVERIFY(standIn.isRunning()); }
    // QtTest calls this before every test function and every data row, so request counts start at
    // 0.
    void init() { standIn.reset(); }

    void sendsTheFileAndTheModelAndGivesTheText()
    {
        VoiceFixture fixture(standIn.baseUrl());
        const auto outcome = outcomeOf(fixture.api.convertAudioToText(writeRecording(fixture), makeCancelToken()));
        // Checked before the value is dereferenced: a failed QCOMPARE leaves the function, so a
        // missing value is not touched.
        QCOMPARE(outcome.failure, QString());
        QCOMPARE(*outcome.value, QStringLiteral("What is the tallest mountain in the world?"));

        const QJsonArray requests = standIn.requests();
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests.first().toObject();
        QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/v1/audio/transcriptions"));
        QCOMPARE(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
                 QStringLiteral("Bearer ") + QLatin1String(VoiceFixture::apiKey));
        // The order of the form fields is part of the check: the file is at 0 and the model at 1,
        // where the next test reads it too.
        const QList<LoggedField> fields = formFields(request);
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(0).name, QStringLiteral("file"));
        QCOMPARE(fields.at(0).fileName, QStringLiteral("record_audio_for_search.m4a"));
        QCOMPARE(fields.at(1).name, QStringLiteral("model"));
        QCOMPARE(fields.at(1).value, QStringLiteral("whisper-1"));
    }

    void theModelComesFromTheSettings()
    {
        AppSettings settings;
        settings.transcriptionModel = QStringLiteral("whisper-large-v3");
        VoiceFixture fixture(standIn.baseUrl(), settings);
        QCOMPARE(outcomeOf(fixture.api.convertAudioToText(writeRecording(fixture), makeCancelToken())).failure, QString());
        QCOMPARE(formFields(standIn.requests().first().toObject()).at(1).value, QStringLiteral("whisper-large-v3"));
    }

    void failuresBecomeTheUsersTexts_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failure");
        // A message in the error body is passed on to the user for statuses 400 and 500, while
        // 401, 403 and 429 have fixed texts. An answer that yields neither text nor error falls
        // back to the general one.
        QTest::newRow("error object") << "error" << serverSaid("The server had an error while processing your request.");
        QTest::newRow("error status with error body") << "status:400" << serverSaid("stand-in fault");
        QTest::newRow("server failure") << "status:500" << serverSaid("stand-in fault");
        QTest::newRow("neither text nor error") << "notext" << "Something went wrong ,please try again";
        QTest::newRow("not json") << "nonjson" << "Something went wrong ,please try again";
        QTest::newRow("binary noise") << "garbage" << "Something went wrong ,please try again";
        QTest::newRow("connection dropped") << "drop" << "No internet connection";
        QTest::newRow("key refused") << "status:401" << "The service refused the key";
        QTest::newRow("forbidden") << "status:403" << "The service refused the key";
        QTest::newRow("too many requests") << "status:429" << "Too many requests, please try again later";
        QTest::newRow("never answers") << "hang" << "No internet connection";
        QTest::newRow("endless answer") << "oversized:4" << "Something went wrong ,please try again";
    }
    void failuresBecomeTheUsersTexts()
    {
        QFETCH(QString, fault);
        QFETCH(QString, failure);
        // The silent row relies on the 1000 ms limit to end, and the endless row on the cap of
        // 65536 bytes.
        RequestLimits tight;
        tight.slowReplyWithinMs = 1000;
        tight.transcriptionBytes = 64 << 10;
        // Needs a name: a temporary would be destroyed at the end of the statement, before the
        // call is made.
        const ScopedRequestLimits limits(tight);
        standIn.setFault(QStringLiteral("/v1/audio/transcriptions"), fault);
        VoiceFixture fixture(standIn.baseUrl());
        auto transcription = fixture.api.convertAudioToText(writeRecording(fixture), makeCancelToken());
        QCOMPARE(outcomeOf(std::move(transcription)).failure, failure);
        // A reply given to deleteLater() stays a child of the network manager until its deferred
        // delete is handled. Sending those events now means that any reply still found was never
        // released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(fixture.env.scope().network().findChildren<QNetworkReply *>().isEmpty());
    }

    void aSlowAnswerStillArrives()
    {
        // The usual limits apply here, so a late answer must count as a success and not as a lost
        // connection.
        standIn.setFault(QStringLiteral("/v1/audio/transcriptions"), QStringLiteral("slow"));
        VoiceFixture fixture(standIn.baseUrl());
        QCOMPARE(*outcomeOf(fixture.api.convertAudioToText(writeRecording(fixture), makeCancelToken())).value,
                 QStringLiteral("What is the tallest mountain in the world?"));
    }

    void aFileTheServiceCannotReadIsAFailure()
    {
        VoiceFixture fixture(standIn.baseUrl());
        QCOMPARE(outcomeOf(fixture.api.convertAudioToText(writeRecording(fixture, "not audio"), makeCancelToken())).failure,
                 serverSaid("Invalid file format. Supported formats: ['m4a', 'mp3', 'mp4', 'wav']"));
    }

    void aMissingRecordingIsAFailureWithoutARequest()
    {
        VoiceFixture fixture(standIn.baseUrl());
        // The path is never written, so the call fails on reading the file and the log stays
        // empty.
        QCOMPARE(outcomeOf(fixture.api.convertAudioToText(fixture.env.folder() + QStringLiteral("/gone.m4a"), makeCancelToken())).failure,
                 QStringLiteral("Something went wrong ,please try again"));
        QCOMPARE(standIn.requests().size(), 0);
    }

    // Offline, only this machine is reachable: a service elsewhere is not asked.
    void offlineNothingIsSent()
    {
        VoiceFixture fixture(QStringLiteral("http://voice.example.invalid"));
        fixture.fakes().connectivity->online = false;
        QCOMPARE(outcomeOf(fixture.api.convertAudioToText(writeRecording(fixture), makeCancelToken())).failure,
                 QStringLiteral("No internet connection"));
        QCOMPARE(standIn.requests().size(), 0);
    }

    void aCancelledUploadSaysSoInTheInterfaceLanguage()
    {
        standIn.setFault(QStringLiteral("/v1/audio/transcriptions"), QStringLiteral("hang"));
        VoiceFixture fixture(standIn.baseUrl(), {}, QStringLiteral("tr"));
        const CancelTokenPtr token = makeCancelToken();
        auto transcription = fixture.api.convertAudioToText(writeRecording(fixture), token);
        // Waits until the request has arrived, so that the cancel meets a call in flight and not
        // one that has yet to start.
        QTRY_COMPARE(standIn.requests().size(), 1);
        token->cancel(QStringLiteral("İşlem İptal Edildi"));
        // The text given to cancel() comes back unchanged as the failure.
        QCOMPARE(outcomeOf(std::move(transcription)).failure, QStringLiteral("İşlem İptal Edildi"));
    }

    void anAlreadyCancelledTokenSendsNothing()
    {
        VoiceFixture fixture(standIn.baseUrl());
        const CancelTokenPtr token = makeCancelToken();
        // Without a reason of its own, the token yields the default text "Process Canceled".
        token->cancel();
        QCOMPARE(outcomeOf(fixture.api.convertAudioToText(writeRecording(fixture), token)).failure, QStringLiteral("Process Canceled"));
        QCOMPARE(standIn.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVoiceTranscription)
#include "tst_voice_transcription.moc"
