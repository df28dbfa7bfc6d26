#include "support/journey.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");
const QString chosenKey = QStringLiteral("sk-journey-own-4321");

// Asks the store through the secret-tool command. A missing key, or a lookup that fails, comes
// back as an empty string, so the caller can simply poll until the key appears.
QString keyInCredentialStore()
{
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"), {"lookup", "user", "userApiKey", "server", "tolvik"});
    lookup.waitForFinished(10000);
    return QString::fromUtf8(lookup.readAllStandardOutput()).trimmed();
}

// The person's key lives in the session's credential store, which the other journeys share.
struct ForgetTheKey {
    // As a destructor it also runs when a failed QVERIFY returns early from the test, so the key
    // does not stay behind for the other journeys.
    ~ForgetTheKey() { QProcess::execute(QStringLiteral("secret-tool"), {"clear", "user", "userApiKey", "server", "tolvik"}); }
};

// The streamed flag tells the two kinds of chat request apart: Test in Settings sends a one-shot
// request, a conversation a streamed one. The result is the whole recorded request, headers
// included, or an empty object when none matches.
QJsonObject lastChatRequest(StandIn &standIn, bool streamed)
{
    QJsonObject found;
    for (const QJsonValue &value : standIn.requests()) {
        const QJsonObject request = value.toObject();
        if (request.value(QStringLiteral("path")).toString() != completions)
            continue;
        const QJsonObject body = QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
        // A body without a stream entry reads as false and so counts as one-shot.
        if (body.value(QStringLiteral("stream")).toBool() == streamed)
            found = request;
    }
    return found;
}

QString field(const QJsonObject &request, const char *name)
{
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object()
        .value(QLatin1String(name)).toString();
}

QString lastQuestion(const QJsonObject &request)
{
    const QJsonArray messages = QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8())
                                    .object().value(QStringLiteral("messages")).toArray();
    // The newest message stands last in the list. The check for an empty list is needed because
    // last() requires an element.
    return messages.isEmpty() ? QString() : messages.last().toObject().value(QStringLiteral("content")).toString();
}

QString authorization(const QJsonObject &request)
{
    // JSON keys are case-sensitive, so the header is looked up in the lower-case form used in the
    // record.
    return request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString();
}

} // namespace

// A person points the app at their own server from Settings, with the keyboard: address, a model from the
// server's list, their key, Test, Save; the next question goes there with that model and that key.
class TestJourneySettings : public QObject {
    Q_OBJECT
private slots:
    void ownServerModelAndKeyFromSettings()
    {
        // Declared first and therefore destroyed last, after the journey is gone, when the key is
        // removed from the store.
        const ForgetTheKey forget;
        StandIn own;
        QVERIFY(own.isRunning());
        Journey journey;
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;

        app.clickAt(journey.settingsButton());
        QVERIFY2(journey.waitForDimmedHome(), "Settings did not open");
        app.saveScreenshot(QStringLiteral("journey_settings_open"));
        // The address field has the focus: replace it with the other server's.
        app.pressKey(QStringLiteral("ctrl+a"));
        app.typeText(own.baseUrl());
        app.pressKey(QStringLiteral("Tab"));
        // Leaving the address field makes the app contact the new server. The first request shows
        // that the address was taken; the pause after it leaves time for the model list to fill
        // before the arrow keys are used.
        QTRY_VERIFY_WITH_TIMEOUT(!own.requests().isEmpty(), 10000);
        QTest::qWait(500);
        // From the first model of the list, two down: standin-large.
        app.pressKey(QStringLiteral("Down"));
        app.pressKey(QStringLiteral("Down"));
        app.pressKey(QStringLiteral("Tab"));
        app.pressKey(QStringLiteral("Tab"));
        app.typeText(chosenKey);
        // Past the choice of the built-in voice (the journey's app has a speech account) to Test.
        app.pressKey(QStringLiteral("Tab"));
        app.pressKey(QStringLiteral("Tab"));
        app.pressKey(QStringLiteral("space"));
        // Nothing is saved at this point, so this request shows that Test uses the values as they
        // stand in the form.
        QTRY_VERIFY_WITH_TIMEOUT(!lastChatRequest(own, false).isEmpty(), 10000);
        const QJsonObject test = lastChatRequest(own, false);
        QCOMPARE(field(test, "model"), QStringLiteral("standin-large"));
        QCOMPARE(authorization(test), QStringLiteral("Bearer ") + chosenKey);
        QTest::qWait(800);
        app.saveScreenshot(QStringLiteral("journey_settings_tested"));
        app.pressKey(QStringLiteral("Tab"));
        app.pressKey(QStringLiteral("Tab"));
        app.pressKey(QStringLiteral("space"));
        QVERIFY(app.waitForColour(journey.footBarSpot(), Colours::footBar, QStringLiteral("journey_settings_not_saved")));

        // Polled, since the key may reach the store a moment after Settings has closed.
        QTRY_COMPARE_WITH_TIMEOUT(keyInCredentialStore(), chosenKey, 10000);
        // Two levels above the data folder, so the search covers the app's whole sandbox and not
        // just its own data.
        const QString sandbox = QDir(app.dataFolder() + QStringLiteral("/../..")).canonicalPath();
        QDirIterator files(sandbox, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // The key's bytes must not occur in any file read here. Files of 64 MiB (64 << 20
            // bytes) or more, and those that cannot be opened, are passed over.
            if (file.size() < (64 << 20) && file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(chosenKey.toUtf8()), qPrintable(file.fileName()));
        }

        // The model list and Test are already on record, so only a count above this one shows that
        // opening the chat reached the server.
        const int before = own.requests().size();
        app.clickAt(journey.smartCard());
        QVERIFY(journey.waitForChat(QStringLiteral("journey_settings_no_chat")));
        QTRY_VERIFY_WITH_TIMEOUT(own.requests().size() > before && !lastChatRequest(own, true).isEmpty(), 10000);
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000), "no introduction");
        const QString question = QStringLiteral("Which server answers this question");
        app.typeText(question);
        app.pressKey(QStringLiteral("Return"));
        // The newest streamed request is still the introduction's at first, so the comparison is
        // repeated until the typed question takes its place.
        QTRY_COMPARE_WITH_TIMEOUT(lastQuestion(lastChatRequest(own, true)), question, 10000);
        const QJsonObject asked = lastChatRequest(own, true);
        QCOMPARE(field(asked, "model"), QStringLiteral("standin-large"));
        QCOMPARE(authorization(asked), QStringLiteral("Bearer ") + chosenKey);
        // The configured stand-in got the library and nothing of the chat.
        QVERIFY(lastChatRequest(journey.standIn, true).isEmpty());
        QVERIFY(journey.askedQuestions(completions).isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000));
        app.saveScreenshot(QStringLiteral("journey_settings_answered"));
    }
};

QTEST_MAIN(TestJourneySettings)
#include "tst_journey_settings.moc"
