#include "data/helper/libraries.h"
#include "feature/home/bloc/home_cubit.h"
#include "support/screen_harness.h"
#include "support/stand_in.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QtTest>

namespace {

QByteArray configFor(const StandIn &standIn)
{
    return "[servers]\ncontentBaseUrl=" + standIn.baseUrl().toUtf8() +
           "\n[secrets]\nlibraryCipherKey=tolvik-demo-library-cipher-key32\nlibraryCipherIv=tolvik-demo-iv16\n";
}

// Every state the holder publishes, with the time it came.
struct Recorder {
    // The lambda keeps this recorder's address while the connection lasts as long as the cubit, so
    // a recorder must not be moved or copied, nor be gone while the cubit still publishes.
    explicit Recorder(HomeCubit &cubit)
    {
        // Times count from the moment of attaching, so the recorder has to be created right after
        // the cubit where the first pause is measured.
        clock.start();
        QObject::connect(&cubit, &HomeCubit::stateChanged, &cubit, [this](const HomeState &state) {
            states << state;
            at << clock.elapsed();
        });
    }
    QList<HomeState> states;
    QList<qint64> at;
    QElapsedTimer clock;
};

QStringList firstRootNames(LibraryRensko &library)
{
    QStringList names;
    for (const RoutesLibrary &route : library.getFirstRoot())
        names << route.name;
    return names;
}

// Matches the whole path, and the comparison adds 1 or 0 per logged request.
int requestsFor(StandIn &standIn, const QString &path)
{
    int count = 0;
    for (const QJsonValue &request : standIn.requests())
        count += request.toObject().value(QStringLiteral("path")).toString() == path;
    return count;
}

} // namespace

class TestHomeCubit : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

private slots:
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    void init() { standIn->reset(); }

    void firstOpeningLoadsThenAnOpenedLibraryIsOnlyRead()
    {
        ScreenHarness h(QStringLiteral("en"), {}, {1280, 800}, configFor(*standIn));
        auto cubit = std::make_unique<HomeCubit>(h.scope());
        Recorder first(*cubit);
        QTRY_COMPARE_WITH_TIMEOUT(first.states.size(), 2, 5000);
        QCOMPARE(first.states[0].dialogType, DialogType::loading);
        // Even the loading state waits: at least settleMs passes before it, and as much again
        // before the result, however fast the server answers.
        QVERIFY(first.at[0] >= HomeCubit::settleMs);
        QCOMPARE(first.states[1].dialogType, DialogType::loaded);
        QVERIFY(first.at[1] - first.at[0] >= HomeCubit::settleMs);
        const QStringList names = firstRootNames(h.scope().libraryRensko());
        QVERIFY(!names.isEmpty());
        QCOMPARE(first.states[1].dataInPopupMenu, names);
        QVERIFY(first.states[1].dataSend.isEmpty());

        // A new home screen finds the library loaded: the categories after 500 ms, no loading dialog.
        auto again = std::make_unique<HomeCubit>(h.scope());
        // Both cubits take the same scope, so the second one reads the library the first one
        // filled.
        Recorder second(*again);
        QTRY_COMPARE(second.states.size(), 1);
        QVERIFY(second.at[0] >= HomeCubit::settleMs);
        QCOMPARE(second.states[0].dialogType, DialogType::init);
        QCOMPARE(second.states[0].dataInPopupMenu, names);
    }

    void aFailedLoadKeepsTheCategoriesAndCanBeRetried()
    {
        ScreenHarness h(QStringLiteral("en"), {}, {1280, 800}, configFor(*standIn));
        HomeCubit cubit(h.scope());
        QTRY_COMPARE_WITH_TIMEOUT(cubit.state().dialogType, DialogType::loaded, 5000);
        const QStringList names = cubit.state().dataInPopupMenu;

        // The server answers with a body that is not JSON: no fallback, the load fails.
        standIn->setFault(QStringLiteral("/web/Data/"), QStringLiteral("nonjson"));
        // Attached after the first load, so index 0 is the first state of the failing reload.
        Recorder record(cubit);
        cubit.getDataFromApi();
        QTRY_COMPARE_WITH_TIMEOUT(record.states.size(), 2, 5000);
        QCOMPARE(record.states[0].dialogType, DialogType::loading);
        QCOMPARE(record.states[1].dialogType, DialogType::error);
        QVERIFY(!record.states[1].errorMassage.isEmpty());
        QCOMPARE(record.states[1].dataInPopupMenu, names);

        standIn->setFault(QStringLiteral("/web/Data/"), QString());
        // The same cubit loads again; its two states follow the failed pair, at indexes 2 and 3.
        cubit.getDataFromApi();
        QTRY_COMPARE_WITH_TIMEOUT(record.states.size(), 4, 5000);
        QCOMPARE(record.states[2].dialogType, DialogType::loading);
        QCOMPARE(record.states[3].dialogType, DialogType::loaded);
        QCOMPARE(record.states[3].dataInPopupMenu, names);
    }

    void equalStatesAreNotPublishedAndChatRequestsLiveOneState()
    {
        ScreenHarness h(QStringLiteral("en"), {}, {1280, 800}, configFor(*standIn));
        HomeCubit cubit(h.scope());
        QTRY_COMPARE_WITH_TIMEOUT(cubit.state().dialogType, DialogType::loaded, 5000);
        Recorder record(cubit);

        // From loaded, the first reset changes the state and is recorded; the second would give an
        // equal state and is dropped. The counts are compared without waiting, so publishing has
        // to happen inside the call.
        cubit.resetDialog();
        cubit.resetDialog(); // already init with no request
        QCOMPARE(record.states.size(), 1);
        cubit.skipLoadLibrary();
        cubit.skipLoadLibrary();
        QCOMPARE(record.states.size(), 2);
        QCOMPARE(record.states[1].dialogType, DialogType::skip);

        const QVariantMap request{{QStringLiteral("isPrivate"), true}, {QStringLiteral("isCustomLibrary"), false}};
        cubit.setDataSend(request);
        cubit.setDataSend(request); // a second tap before the chat appeared
        QCOMPARE(record.states.size(), 3);
        QCOMPARE(record.states[2].dataSend, request);
        QCOMPARE(record.states[2].dialogType, DialogType::skip);

        // The request is not emptied here but replaced by a close marker; opening the about dialog
        // afterwards clears the map.
        cubit.reSetDataSend();
        QCOMPARE(record.states[3].dataSend, (QVariantMap{{QStringLiteral("close"), true}}));
        cubit.showAboutDialog();
        QCOMPARE(record.states[4].dialogType, DialogType::showAbout);
        QVERIFY(record.states[4].dataSend.isEmpty());
        QCOMPARE(record.states.size(), 5);
    }

    void overlappingLoadsArriveInCompletionOrder()
    {
        ScreenHarness h(QStringLiteral("ar"), {}, {1280, 800}, configFor(*standIn));
        HomeCubit cubit(h.scope());
        QTRY_COMPARE_WITH_TIMEOUT(cubit.state().dialogType, DialogType::loaded, 5000);
        const QStringList arabic = cubit.state().dataInPopupMenu;

        // The Arabic document is slow; an English load started after it finishes first.
        standIn->setFault(QStringLiteral("/web/Data/rensko_ar.json"), QStringLiteral("delay:1500"));
        Recorder record(cubit);
        cubit.getDataFromApi();
        QTRY_COMPARE(record.states.size(), 1);
        // One request came from the first load, so the second shows that the slow Arabic reload is
        // under way before the language changes. Switching earlier could make both reloads ask for
        // English.
        QTRY_VERIFY(requestsFor(*standIn, QStringLiteral("/web/Data/rensko_ar.json")) == 2);
        h.setLang(QStringLiteral("en"));
        cubit.getDataFromApi();
        QTRY_COMPARE_WITH_TIMEOUT(record.states.size(), 3, 8000);
        QCOMPARE(record.states[0].dialogType, DialogType::loading); // the second loading equals it
        QCOMPARE(record.states[1].dialogType, DialogType::loaded);
        const QStringList english = record.states[1].dataInPopupMenu;
        QVERIFY(english != arabic);
        QCOMPARE(record.states[2].dialogType, DialogType::loaded);
        // The load that finishes last sets the names, although it was started first and the
        // language is English by now.
        QCOMPARE(record.states[2].dataInPopupMenu, arabic);
    }
};

QTEST_MAIN(TestHomeCubit)
#include "tst_home_cubit.moc"
