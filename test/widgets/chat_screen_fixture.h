#pragma once
// The chat screen opened through its route on the app root, against the stand-in.
#include "config/app_controller/storg/app_storg.h"
#include "feature/chat/bloc/chat_bloc.h"
#include "feature/chat/view/chat_gpt.h"
#include "feature/chat/view/components/chat_events.h"
#include "feature/chat/view/components/massage_list.h"
#include "feature/chat/view/components/massages_view.h"
#include "feature/chat/view/components/single_massage_view.h"
#include "support/screen_harness.h"
#include "support/stand_in.h"

#include <QPointer>
#include <QTest>
#include <QVariantMap>
#include <memory>

struct ChatScreenFixture {
    static constexpr auto chatbaseKey = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";
    static constexpr auto chatbotId = "tolvik-test-bot-001";

    ChatScreenFixture(const QString &lang, bool isPrivate, bool isCustomLibrary, const QString &library = {},
                      QSize size = {1280, 800}, MyApp::PageFactory routes = {})
    {
        const QByteArray url = standIn.baseUrl().toUtf8();
        const QByteArray config = "[servers]\nopenAiBaseUrl=" + url + "\nchatbaseBaseUrl=" + url
                                  + "\n[secrets]\nchatbaseApiKey=" + chatbaseKey + "\nchatbaseChatbotId=" + chatbotId
                                  + "\n";
        harness = std::make_unique<ScreenHarness>(lang, std::move(routes), size, config);
        // Kept in memory at once; the credential store may be missing here, which the chat does not mind.
        harness->scope().appStorg().setApiKey(QStringLiteral("sk-test-key"));
        QVariantMap arguments{{QStringLiteral("isPrivate"), isPrivate},
                              {QStringLiteral("isCustomLibrary"), isCustomLibrary}};
        if (isCustomLibrary)
            arguments.insert(QStringLiteral("massageCustomLibrary"), library);
        harness->app->navigator().pushNamed(QStringLiteral("/ChatGPT"), arguments);
        screen = qobject_cast<ChatGPT *>(harness->app->navigator().currentWidget());
        harness->app->show();
        harness->app->activateWindow();
    }
    ~ChatScreenFixture()
    {
        delete screen.data();
        harness.reset();
    }

    const ChatState &state() const { return screen->chatBloc().state(); }
    QWidget *window() const { return harness->app.get(); }
    ChatWindows *windows() const { return screen->windows(); }
    // The row of the newest message, laid out as it is on screen.
    ChatMassageItem *lastShownItem() const
    {
        MassageList *list = windows()->massageView()->list();
        list->flush();
        return list->itemAt(list->entryCount() - 1);
    }
    bool isIdle() const { return !state().isTyping && !state().isTypingFromStream; }
    const QList<ChatModelPtr> &messages() const
    {
        return state().isPrivate ? state().massagesChatBoot : state().massagesDorvi;
    }
    // Waits until the assistant's opening answer is shown (library chats have none).
    bool waitOpened(int timeoutMs = 10000)
    {
        if (state().isCustomLibrary) {
            QTest::qWait(50);
            return isIdle();
        }
        return QTest::qWaitFor([this] { return !messages().isEmpty() && isIdle(); }, timeoutMs);
    }
    // Sends a question as the send button does and waits for its answer.
    bool ask(const QString &question, int timeoutMs = 10000)
    {
        const qsizetype before = messages().size();
        state().textController->setText(question);
        screen->events().add(SendMassage{});
        return QTest::qWaitFor([&] { return messages().size() >= before + 2 && isIdle(); }, timeoutMs);
    }
    // Waits for the opening request and anything else in flight.
    bool waitIdle(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return isIdle(); }, timeoutMs);
    }
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }
    bool screenshot(const QString &name) { return ScreenHarness::saveScreenshot(window(), name); }

    // Records every event the screen sends from now on.
    void tapEvents()
    {
        screen->events().setTap([this](const ChatEvent &event) { sent.append(event); });
    }
    template <typename E> QList<E> sentOf() const
    {
        QList<E> out;
        for (const ChatEvent &event : sent)
            if (const E *e = std::get_if<E>(&event))
                out.append(*e);
        return out;
    }
    // A state as the chat would publish it, starting from the current one.
    ChatState stateWith(const std::function<void(ChatState &)> &change) const
    {
        ChatState next = state();
        change(next);
        return next;
    }
    bool activate()
    {
        window()->activateWindow();
        return QTest::qWaitForWindowActive(window());
    }

    QList<ChatEvent> sent;

    StandIn standIn;
    std::unique_ptr<ScreenHarness> harness;
    QPointer<ChatGPT> screen;
};
