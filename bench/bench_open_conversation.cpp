// Opening a stored conversation from the history, 2,000 messages against 20: loaded from
// conversations.sqlite as the history panel's Open does, handed to the chat as the app does (a new chat
// page continuing it), and painted until the message list shows its last screen. Rows beyond the
// screen are not laid out, so the long conversation should cost little more than the short one.
#include "data/history/history_store.h"
#include "feature/chat/view/chat_gpt.h"
#include "feature/chat/view/components/massage_list.h"
#include "feature/chat/view/components/massages_view.h"
#include "feature/chat/view/history/history_panel.h"
#include "support/long_conversation.h"
#include "support/screen_harness.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <algorithm>

namespace {

// The app on the tests' plug-ins with its history file in a temporary folder; nothing leaves the machine.
struct OpenBench {
    ScreenHarness harness{QStringLiteral("en"), {}, {1280, 800},
                          "[servers]\nopenAiBaseUrl=http://127.0.0.1:9\nchatbaseBaseUrl=http://127.0.0.1:9\n"};
    HistoryStore &store = harness.scope().historyStore();

    OpenBench() { harness.app->show(); }

    // Saved message by message, each in its own transaction, as the chat saves them.
    qint64 keep(const StoredConversation &conversation, const QString &uid)
    {
        for (qsizetype i = 0; i < conversation.shown.size(); ++i) {
            HistoryChange change;
            change.uid = uid;
            change.assistant = conversation.assistant;
            change.language = conversation.language;
            change.title = uid;
            change.at = QDateTime::currentMSecsSinceEpoch();
            change.shownKept = int(i);
            change.shownAdded = {conversation.shown[i]};
            // The opening instruction goes with the first message.
            change.sentKept = i == 0 ? 0 : int(i) + 1;
            change.sentAdded = i == 0 ? conversation.sent.mid(0, 2) : QList<StoredEntry>{conversation.sent[i + 1]};
            store.save(change);
        }
        QCoro::waitFor(store.settled());
        for (const ConversationSummary &summary : QCoro::waitFor(store.list(conversation.assistant)))
            if (summary.title == uid)
                return summary.id;
        return 0;
    }

    // How long the last open waited for the stored conversation.
    double loadMs = 0;

    ChatGPT *page() const { return qobject_cast<ChatGPT *>(harness.app->navigator().currentWidget()); }

    // A chat page with a short conversation, as the user has one open before choosing another.
    void startFrom()
    {
        const QVariantMap arguments{{QStringLiteral("isPrivate"), false},
                                    {QStringLiteral("resume"), QVariant::fromValue(longConversation(2))}};
        if (page())
            harness.app->navigator().pushReplacementNamed(QStringLiteral("/ChatGPT"), arguments);
        else
            harness.app->navigator().pushNamed(QStringLiteral("/ChatGPT"), arguments);
        // The page replaced is gone and the new one drawn before the clock starts.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        page()->windows()->massageView()->list()->flush();
        harness.app->repaint();
    }

    // The measured step: load, hand over, lay out and paint. False when the end is not what shows.
    bool open(qint64 id, int messages)
    {
        QElapsedTimer clock;
        clock.start();
        const std::optional<StoredConversation> loaded = QCoro::waitFor(store.load(id));
        loadMs = double(clock.nsecsElapsed()) / 1e6;
        if (!loaded || loaded->shown.size() != messages)
            return false;
        emit page()->historyPanel()->openRequested(*loaded);
        QCoreApplication::processEvents();
        MassageList *list = page()->windows()->massageView()->list();
        list->flush();
        harness.app->repaint();
        const QScrollBar *bar = list->verticalScrollBar();
        return list->historyCount() == messages && list->itemAt(messages - 1) && bar->value() == bar->maximum();
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The two sizes alternate, so a busy moment of the machine weighs on both alike.
void openStoredConversation(benchmark::State &run)
{
    OpenBench b;
    const qint64 shortId = b.keep(longConversation(20), QStringLiteral("twenty"));
    const qint64 longId = b.keep(longConversation(2000), QStringLiteral("two thousand"));
    if (shortId == 0 || longId == 0) {
        run.SkipWithError("the conversations were not stored");
        return;
    }
    std::vector<double> shortMs;
    std::vector<double> longMs;
    std::vector<double> shortLoadMs;
    std::vector<double> longLoadMs;
    for (auto _ : run) {
        double total = 0;
        for (const auto &[id, messages, times, loads] : {std::tuple{shortId, 20, &shortMs, &shortLoadMs}, std::tuple{longId, 2000, &longMs, &longLoadMs}}) {
            b.startFrom();
            QElapsedTimer clock;
            clock.start();
            const bool shown = b.open(id, messages);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (!shown) {
                run.SkipWithError("the conversation's last screen was not shown");
                return;
            }
            times->push_back(ms);
            loads->push_back(b.loadMs);
            total += ms;
        }
        run.SetIterationTime(total / 1000);
    }
    run.counters["open20Ms"] = median(shortMs);
    run.counters["open2000Ms"] = median(longMs);
    run.counters["ratio"] = median(longMs) / median(shortMs);
    run.counters["load20Ms"] = median(shortLoadMs);
    run.counters["load2000Ms"] = median(longLoadMs);
}

} // namespace

BENCHMARK(openStoredConversation)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
