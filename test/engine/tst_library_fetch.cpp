#include "config/app_controller/add_controller_cubit.h"
#include "data/helper/libraries.h"
#include "library_test_scope.h"
#include "openai/request_limits.h"
#include "support/stand_in.h"
#include "build_paths.h"
#include "test_paths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QtTest>

// Fetching the library from the content server (the stand-in), with the bundled copies as fallback.
// Bundled copies here: English is a one-item stand-in copy, Twi the real document, Arabic is not
// UTF-8 and Turkish is missing.
namespace {

// Has to equal the label of the only item in bundled_en.json; finding it in the items is the proof
// that the bundled copy was used.
const QString bundledLabel = QStringLiteral("From the bundled copy");

// A file that does not parse gives an empty array, because QJsonDocument::fromJson then returns a
// null document.
QJsonArray realDocument(const QString &asset)
{
    return QJsonDocument::fromJson(readTestFile(QStringLiteral(TOLVIK_SOURCE_ASSETS "/data/") + asset)).array();
}

// Entry 0 of a document is no item but holds values for the whole document, such as "source". The
// items start at index 1, which is also why the tests expect size() - 1 of them.
QString firstLabel(const QJsonArray &document)
{
    return document.at(1).toObject().value(QStringLiteral("act")).toString();
}

// Adds the name once the load is over, whether it succeeded or failed; the failure text is
// dropped. The task and the name are taken by value so that they live in the coroutine's frame,
// but the list is a plain pointer and must outlive the coroutine.
QCoro::Task<> recordEnd(QCoro::Task<> load, QString name, QStringList *ended)
{
    co_await failureOf(std::move(load));
    *ended << name;
}

} // namespace

class TestLibraryFetch : public QObject {
    Q_OBJECT
    TestAssets assets;
    StandIn standIn;
    // Read from the source assets, not from the copies written in initTestCase. For English the
    // two differ on purpose: the server's document is this long one and the bundled copy has one
    // item, so the item count tells them apart.
    const QJsonArray english = realDocument(QStringLiteral("rensko.json"));
    const QJsonArray twi = realDocument(QStringLiteral("rensko_tw.json"));

    // The language is chosen before the scope is handed out because it decides which document the
    // first load asks for.
    std::unique_ptr<LibraryTestScope> scopeIn(const QString &lang, const QString &contentBaseUrl)
    {
        auto scope = std::make_unique<LibraryTestScope>(demoLibrarySettings(contentBaseUrl));
        (*scope)->appController().changeLang(lang);
        return scope;
    }
    std::unique_ptr<LibraryTestScope> scopeIn(const QString &lang) { return scopeIn(lang, standIn.baseUrl()); }

    // Blocks until the load is over and returns its failure text, empty on success.
    static QString load(LibraryTestScope &scope) { return QCoro::waitFor(failureOf(scope->libraryRensko().loadFromApi(*scope))); }

    QStringList requestedPaths()
    {
        QStringList paths;
        for (const QJsonValue request : standIn.requests())
            paths << request[QLatin1String("method")].toString() + QLatin1Char(' ') + request[QLatin1String("path")].toString();
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(standIn.isRunning());
        assets.write(QStringLiteral("rensko.json"), readTestFile(QStringLiteral(TOLVIK_TEST_DATA "/library/bundled_en.json")));
        assets.write(QStringLiteral("rensko_tw.json"), readTestFile(QStringLiteral(TOLVIK_SOURCE_ASSETS "/data/rensko_tw.json")));
        // The byte E9 opens a three-byte sequence in UTF-8, but a quote follows it, so decoding
        // has to fail although the brackets and quotes would make valid JSON.
        assets.write(QStringLiteral("rensko_ar.json"), QByteArray("[null, {\"act\": \"caf\xe9\"}]"));
    }

    // Qt Test calls this before each data row too, so neither a fault nor a recorded request
    // carries over to the next row.
    void init() { standIn.reset(); }

    void remoteDocumentWhenOnline()
    {
        auto scope = scopeIn(QStringLiteral("en"));
        QCOMPARE(load(*scope), QString());
        QCOMPARE(requestedPaths(), QStringList{QStringLiteral("GET /web/Data/rensko.json")});
        QCOMPARE((*scope)->libraryRensko().items()->size(), english.size() - 1);
        QCOMPARE((*scope)->appStorg().getApiKey(), demoApiKey);
        // The private address comes from entry 0 of the same document, so it changes together with
        // the items.
        QCOMPARE((*scope)->appStorg().getUrlPrivate(), english.at(0)[QLatin1String("source")].toString());
    }

    void fetchFailuresFallBackToTheBundledCopy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("error status 500") << "status:500";
        QTest::newRow("error status 404") << "status:404";
        QTest::newRow("connection dropped") << "drop";
        QTest::newRow("body shorter than its length") << "truncate";
        QTest::newRow("chunked body cut off") << "cutoff";
        QTest::newRow("body not UTF-8") << "badutf8";
    }

    void fetchFailuresFallBackToTheBundledCopy()
    {
        QFETCH(QString, fault);
        // The prefix covers the documents of all languages, so the fault hits whichever one the
        // scope asks for.
        standIn.setFault(QStringLiteral("/web/Data/"), fault);
        auto scope = scopeIn(QStringLiteral("en"));
        // Falling back counts as success: the caller gets no failure text, and only the content
        // shows that the bundled copy was read.
        QCOMPARE(load(*scope), QString());
        QCOMPARE((*scope)->libraryRensko().items()->size(), 1);
        QCOMPARE((*scope)->libraryRensko().items()->first().act, bundledLabel);
        QCOMPARE((*scope)->appStorg().getApiKey(), demoApiKey);
        QCOMPARE((*scope)->appStorg().getUrlPrivate(), QStringLiteral("https://bundled.example/guide.html"));
    }

    void slowAnswersArriveWhole_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("late answer") << "delay:300";
        QTest::newRow("slow drip") << "drip";
    }

    void slowAnswersArriveWhole()
    {
        QFETCH(QString, fault);
        standIn.setFault(QStringLiteral("/web/Data/"), fault);
        auto scope = scopeIn(QStringLiteral("en"));
        QCOMPARE(load(*scope), QString());
        QCOMPARE((*scope)->libraryRensko().items()->size(), english.size() - 1);
    }

    // A server that stalls, answers too late or sends more than a document may hold gives way to the
    // bundled copy, so the loading ends.
    void brokenLimitsFallBackToTheBundledCopy_data()
    {
        QTest::addColumn<QString>("fault");
        // Each row is meant to break one limit. The first two leave the cap at 8 MiB, so the 800
        // ms reply limit ends them; a delay of 4000 ms is well past it. The last row has no fault
        // and a cap of 4096 bytes, which the ordinary English document exceeds.
        QTest::addColumn<qsizetype>("cap");
        QTest::newRow("never answers") << "hang" << qsizetype(8 << 20);
        QTest::newRow("answers too late") << "delay:4000" << qsizetype(8 << 20);
        QTest::newRow("endless answer") << "oversized:16" << qsizetype(1 << 20);
        QTest::newRow("document past its cap") << "" << qsizetype(4 << 10);
    }
    void brokenLimitsFallBackToTheBundledCopy()
    {
        QFETCH(QString, fault);
        QFETCH(qsizetype, cap);
        RequestLimits tight;
        tight.replyWithinMs = 800;
        tight.libraryDocumentBytes = cap;
        const ScopedRequestLimits limits(tight);
        standIn.setFault(QStringLiteral("/web/Data/"), fault);
        auto scope = scopeIn(QStringLiteral("en"));
        QStringList ended;
        // Started without waitFor, so that a load that never ends fails the check below after 15
        // seconds instead of blocking the whole test run.
        QCoro::Task<> loading = recordEnd((*scope)->libraryRensko().loadFromApi(**scope), QStringLiteral("en"), &ended);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
        QCOMPARE((*scope)->libraryRensko().items()->first().act, bundledLabel);
        QCOMPARE((*scope)->appStorg().getApiKey(), demoApiKey);
        // deleteLater only takes effect when its event is delivered. Delivering those events now
        // means that a reply still found under the network manager was really left behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY((*scope)->network().findChildren<QNetworkReply *>().isEmpty());
    }

    void bodyThatIsNotJsonFailsWithoutFallingBack()
    {
        auto scope = scopeIn(QStringLiteral("en"));
        // This first load has to succeed, since the rest of the test checks that its result
        // survives the second one.
        QCOMPARE(load(*scope), QString());
        standIn.setFault(QStringLiteral("/web/Data/"), QStringLiteral("nonjson"));
        const QString failure = load(*scope);
        QVERIFY2(failure.startsWith(QStringLiteral("the library document is not JSON: ")), qPrintable(failure));
        // Nothing was parsed, so the remote library loaded before is still there.
        QCOMPARE((*scope)->libraryRensko().items()->size(), english.size() - 1);
    }

    // Offline, only this machine is reachable: a content server elsewhere is not asked.
    void offlineReadsTheBundledCopyWithoutAsking()
    {
        // The host is under .invalid, a reserved name that does not resolve, so the address is
        // certainly not this machine.
        auto scope = scopeIn(QStringLiteral("en"), QStringLiteral("http://content.example.invalid"));
        scope->fakes.connectivity->online = false;
        QCOMPARE(load(*scope), QString());
        QCOMPARE(requestedPaths(), QStringList());
        QCOMPARE((*scope)->libraryRensko().items()->first().act, bundledLabel);
        QCOMPARE((*scope)->appStorg().getApiKey(), demoApiKey);
    }

    void twiIsGnOnTheServerAndTwAmongTheAssets()
    {
        auto scope = scopeIn(QStringLiteral("tw"));
        QCOMPARE(load(*scope), QString());
        QCOMPARE(requestedPaths(), QStringList{QStringLiteral("GET /web/Data/rensko_gn.json")});
        QCOMPARE((*scope)->libraryRensko().items()->first().act, firstLabel(twi));

        // The document "[null]" has nothing after entry 0, so it empties the items. Without this
        // step the Twi items of the first load would satisfy the count below even if the fallback
        // did nothing.
        standIn.setFault(QStringLiteral("/web/Data/"), QStringLiteral("status:500"));
        (*scope)->libraryRensko().loadFromDocument(QStringLiteral("[null]"), {});
        QCOMPARE(load(*scope), QString());
        QCOMPARE((*scope)->libraryRensko().items()->size(), twi.size() - 1);
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        // A server that answers badly or drops the connection, or none being configured, gives the
        // "went wrong" text. A silent or unreachable server, or being offline, gives the "no
        // connection" text.
        const QString trWrong = QStringLiteral("Bir şeyler yanlış gitti, lütfen tekrar deneyin");
        const QString trOffline = QStringLiteral("İnternet bağlantısı yok");
        QTest::newRow("error status, no bundled copy") << "tr" << "status:500" << trWrong;
        QTest::newRow("dropped, no bundled copy") << "tr" << "drop" << trWrong;
        QTest::newRow("never answers, no bundled copy") << "tr" << "hang" << trOffline;
        QTest::newRow("offline, no bundled copy") << "tr" << "offline" << trOffline;
        QTest::newRow("server unreachable, no bundled copy") << "tr" << "refused" << trOffline;
        QTest::newRow("no content server configured") << "tr" << "unconfigured" << trWrong;
        QTest::newRow("offline, bundled copy not UTF-8") << "ar" << "offline" << QStringLiteral("لا يوجد اتصال بالإنترنت");
        QTest::newRow("error status, bundled copy not UTF-8") << "ar" << "status:503"
                                                              << QStringLiteral("حدث خطأ ما، يرجى المحاولة مرة أخرى");
    }

    void failureTexts()
    {
        QFETCH(QString, lang);
        QFETCH(QString, setup);
        QFETCH(QString, text);
        RequestLimits tight;
        tight.replyWithinMs = 800;
        const ScopedRequestLimits limits(tight);
        QString baseUrl = standIn.baseUrl();
        if (setup == QLatin1String("refused")) {
            // Listening reserves a free port, and the server is destroyed at the end of this
            // block, so connecting to the port afterwards is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        } else if (setup == QLatin1String("unconfigured")) {
            baseUrl.clear();
        } else if (setup == QLatin1String("offline")) {
            baseUrl = QStringLiteral("http://content.example.invalid");
        } else {
            standIn.setFault(QStringLiteral("/web/Data/"), setup);
        }
        auto scope = scopeIn(lang, baseUrl);
        scope->fakes.connectivity->online = setup != QLatin1String("offline");
        (*scope)->appStorg().setApiKey(QStringLiteral("sk-before"));
        QCOMPARE(load(*scope), text);
        // No load has succeeded in this scope, so there is no list at all, rather than an empty
        // one; the key set before must also be left as it was.
        QVERIFY(!(*scope)->libraryRensko().items());
        QCOMPARE((*scope)->appStorg().getApiKey(), QStringLiteral("sk-before"));
    }

    void overlappingLoadsTheLastFetchToEndWins()
    {
        // Only the English path is delayed. Twi is fetched as rensko_gn.json and is not held up,
        // so the load started first will normally end last.
        standIn.setFault(QStringLiteral("/web/Data/rensko.json"), QStringLiteral("delay:500"));
        auto scope = scopeIn(QStringLiteral("en"));
        QStringList ended;
        // This local task hides the member of the same name, hence this->english further down.
        QCoro::Task<> english = recordEnd((*scope)->libraryRensko().loadFromApi(**scope), QStringLiteral("en"), &ended);
        (*scope)->appController().changeLang(QStringLiteral("tw"));
        QCoro::Task<> twiLoad = recordEnd((*scope)->libraryRensko().loadFromApi(**scope), QStringLiteral("tw"), &ended);
        QTRY_COMPARE(ended.size(), 2);
        // The order of ending is read from the record, not assumed from the delay, so the test
        // holds on a slow machine as well. Items and root must both come from that one document.
        const QJsonArray &winner = ended.last() == QLatin1String("en") ? this->english : twi;
        QCOMPARE((*scope)->libraryRensko().items()->size(), winner.size() - 1);
        QCOMPARE((*scope)->libraryRensko().items()->first().act, firstLabel(winner));
        QCOMPARE((*scope)->libraryRensko().getFirstRoot().first().name,
                 winner.at(1)[QLatin1String("tags")][0].toString());
    }
};

QTEST_GUILESS_MAIN(TestLibraryFetch)
#include "tst_library_fetch.moc"
