/*
 * Builds the chat page and keeps it in step with the chat's state. ChatGPT owns the bloc, its
 * event wrapper and the history recorder; a stateChanged from the bloc reaches onState, which
 * hands the state to ChatWindows and then decides whether a toast or a form is due. ChatWindows
 * passes it on to the menu, messages, loading mark and input, and places the floating widgets by
 * hand. User actions go the other way, as events added through ChatEvents. On teardown the widgets
 * that use the chat are deleted before the bloc is closed.
 */
#include "chat_gpt.h"

#include "app_scope.h"
#include "components/app_bar_chat_gpt.h"
#include "components/chat_events.h"
#include "components/chat_icons.h"
#include "components/content_dialog.h"
#include "data/history/history_store.h"
#include "feature/chat/bloc/history_recorder.h"
#include "history/history_panel.h"
#include "components/drawable_custom_library.h"
#include "components/massages_view.h"
#include "components/pulsing_dots.h"
#include "components/record_targets.h"
#include "components/send_massage.h"
#include "components/toast_layer.h"
#include "config/app/view/app_context.h"
#include "config/assets/asset_bundle.h"
#include "config/extension/context_extension.h"
#include "config/routes/navigator.h"
#include "feature/settings/view/settings_button.h"
#include "feature/settings/view/settings_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor accent{0xFFFBA919};
const QColor page{0xFF121212};

// Paints on 44 by 44 real pixels with a ratio of 2, so the drawing still uses 22 by 22 coordinates
// and stays sharp on dense screens.
QIcon refreshIcon()
{
    QPixmap pixmap(QSize(22, 22) * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap holds undefined pixels, so it has to be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintChatIcon(p, ChatIcon::refresh, QRectF(0, 0, 22, 22), Qt::white);
    return QIcon(pixmap);
}

} // namespace

// m_stop is created inside m_waiting, so the class must declare m_waiting first. Both parts start
// hidden, and setState shows one when its choice changes.
Loading::Loading(ChatEvents &chat, AppScope &scope, QWidget *parent)
    : QWidget(parent), m_chat(chat), m_scope(scope), m_waiting(new QWidget(this)),
      m_stop(new ChatIconButton(ChatIcon::close, accent, 22, m_waiting)), m_regenerate(new QPushButton(this))
{
    setObjectName(QStringLiteral("loading"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_waiting->setObjectName(QStringLiteral("waiting"));
    m_waiting->setFixedSize(waitingSize);
    auto *column = new QVBoxLayout(m_waiting);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *dotsRow = new QWidget(m_waiting);
    // The dots get the height the stop button leaves, so with no spacing the two fill waitingSize
    // exactly.
    dotsRow->setFixedSize(60, waitingSize.height() - m_stop->height());
    auto *dots = new QHBoxLayout(dotsRow);
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto *indicator = new PulsingDots(Qt::white, dotsRow);
        m_dots.append(indicator);
        dots->addWidget(indicator);
    }
    column->addWidget(dotsRow, 0, Qt::AlignHCenter);
    column->addWidget(m_stop, 0, Qt::AlignHCenter);
    m_stop->setObjectName(QStringLiteral("stopMark"));
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_chat.add(CancelProcessApi{}); });

    m_regenerate->setObjectName(QStringLiteral("regenerateButton"));
    m_regenerate->setIcon(refreshIcon());
    m_regenerate->setIconSize(QSize(22, 22));
    m_regenerate->setCursor(Qt::PointingHandCursor);
    m_regenerate->setStyleSheet(QStringLiteral(
        "QPushButton#regenerateButton { background: #2D2D2D; color: white; border: none; border-radius: 4px;"
        " padding: 8px 16px; font-size: 15px; }"
        "QPushButton#regenerateButton:hover { background: #3A3A3A; }"
        "QPushButton#regenerateButton:focus { border: 2px solid #FBA919; }"));
    // Regenerating is an ordinary SendMassage event with a fixed prompt, marked as hidden.
    connect(m_regenerate, &QPushButton::clicked, this,
            [this] { m_chat.add(SendMassage{.content = regeneratePrompt, .isHidden = true}); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_waiting, 0, Qt::AlignCenter);
    layout->addWidget(m_regenerate, 0, Qt::AlignCenter);
    m_waiting->hide();
    m_regenerate->hide();
    applyTexts();
}

// Any of the three busy flags wins over the button. When idle, the button needs at least one
// message and a chat that is not private or has a custom library; a private chat without one shows
// nothing.
Loading::Shows Loading::showsFor(const ChatState &state)
{
    if (state.isTyping || state.isGetMassage || state.isTypingFromStream)
        return Shows::waiting;
    if (!state.massagesDorvi.isEmpty() && (state.isCustomLibrary || !state.isPrivate))
        return Shows::regenerate;
    return Shows::nothing;
}

void Loading::setState(const ChatState &state)
{
    const Shows next = showsFor(state);
    // States arrive often while an answer streams in; an unchanged choice stops here and causes no
    // new layout.
    if (next == m_shows)
        return;
    // Set before resized is emitted, because placeOverlays answers that signal by asking sizeHint,
    // which reads m_shows.
    m_shows = next;
    m_waiting->setVisible(next == Shows::waiting);
    m_regenerate->setVisible(next == Shows::regenerate);
    setVisible(next != Shows::nothing);
    adjustSize();
    emit resized();
}

// Answers from m_shows instead of the layout, so placeOverlays gives the widget no area when
// nothing is shown.
QSize Loading::sizeHint() const
{
    if (m_shows == Shows::waiting)
        return waitingSize;
    if (m_shows == Shows::regenerate)
        return m_regenerate->sizeHint();
    return {0, 0};
}

void Loading::applyTexts()
{
    const AppLocalizations &t = m_scope.langKey();
    m_regenerate->setText(t.regenerate());
    m_regenerate->setAccessibleName(t.regenerate());
    m_stop->setLabel(t.stopAnswer());
    m_waiting->setAccessibleName(t.waitingForAnswer());
    // The family follows this widget's font, the size is fixed. Setting it on the button sends
    // FontChange to the button, not to this widget, so changeEvent does not call itself again.
    QFont f = font();
    f.setPixelSize(15);
    m_regenerate->setFont(f);
}

void Loading::changeEvent(QEvent *event)
{
    // A new language or font can change the button's width, so the parent is told to place this
    // widget again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) {
        applyTexts();
        adjustSize();
        emit resized();
    }
    QWidget::changeEvent(event);
}

ChatArea::ChatArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chatArea"));
    // Without a readable image m_image stays null, and paintEvent then draws the plain background
    // only.
    if (const std::optional<QByteArray> data = AssetBundle::read(AppImage().backgroundImage))
        m_image.loadFromData(*data);
}

void ChatArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only drops the scaled copy; the next paint makes a new one, so several resizes before a
    // paint cost one scaling.
    m_scaled = QPixmap();
}

void ChatArea::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), page);
    if (m_image.isNull())
        return;
    // Stretched to the area once per size, then drawn faintly.
    const qreal ratio = devicePixelRatioF();
    // Sizes are compared in device pixels, so a move to a screen with another ratio also rebuilds
    // the copy: an area of 800 by 600 at ratio 1.5 needs 1200 by 900.
    if (m_scaled.isNull() || m_scaled.size() != size() * ratio) {
        m_scaled = QPixmap::fromImage(m_image.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    p.setOpacity(imageOpacity);
    // Draws just the exposed part. The target is in logical and the source in device pixels: at
    // ratio 2, an exposed x of 10 reads from x 20.
    p.drawPixmap(event->rect(), m_scaled, QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
}

// Lays out app bar, optional library menu, messages and input. The loading mark, shadow, delete
// target and mic follower are in no layout, so placeOverlays has to position or raise them.
ChatWindows::ChatWindows(ChatEvents &chat, AppContext &context, bool isPrivate, bool isCustomLibrary, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("chatWindows"));
    AppScope &scope = context.scope;
    // The callback keeps a reference to the context, which has to outlive the app bar.
    m_appBar = new AppBarChatGpt(scope, isPrivate, [&context] {
        context.navigator.pushNamedAndRemoveAll(QStringLiteral("/home_screen"));
    }, this);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("chatBody"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_body, 1);

    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (isCustomLibrary) {
        m_menu = new DrawableCustomLibrary(chat, scope, m_body);
        row->addWidget(m_menu, menuShares);
    }
    m_column = new QWidget(m_body);
    m_column->setObjectName(QStringLiteral("chatColumn"));
    row->addWidget(m_column, chatShares);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_area = new ChatArea(m_column);
    column->addWidget(m_area, 1);
    column->addSpacing(inputGap);
    m_input = new SendMassageChatGPT(chat, scope, m_column);
    column->addWidget(m_input);

    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_massages = new MassageView(chat, scope, m_area);
    areaLayout->addWidget(m_massages);
    m_loading = new Loading(chat, scope, m_area);
    m_loading->hide();
    // The area can change height while the page keeps its size, for instance when the input below
    // it grows, so its own resizes are watched too.
    m_area->installEventFilter(this);
    connect(m_loading, &Loading::resized, this, &ChatWindows::placeOverlays);

    m_shadow = new AppBarShadow(this);
    m_deleteTarget = new DeleteTarget(chat.state().cancelIconKey, m_body);
    m_deleteTarget->hide();
    m_follower = new MicFollower(chat.state().recordOffsetStream, m_body);
    m_deleteTarget->setAccessibleName(scope.langKey().discardRecording());
}

void ChatWindows::setState(const ChatState &state)
{
    // The menu exists only in a custom library chat.
    if (m_menu)
        m_menu->setState(state);
    m_massages->setState(state);
    m_loading->setState(state);
    m_input->setState(state);
    // The flags are compared with what is already shown, so text updates do not move the overlays.
    // Visibility follows isRecordAudio alone.
    if (state.isRecordAudio != m_isRecordAudio || state.isInCancelAudio != m_deleteTarget->isInCancel()) {
        m_isRecordAudio = state.isRecordAudio;
        m_deleteTarget->setInCancel(state.isInCancelAudio);
        m_deleteTarget->setVisible(state.isRecordAudio);
        placeOverlays();
    }
}

// Runs after each change that can move an overlay: page or area size, language, recording flags
// and the loading mark's own size.
void ChatWindows::placeOverlays()
{
    const QSize win = window()->size();
    const bool arabic = ContextExtension(m_context.scope).isArabicLang();
    // Arabic mirrors the side: in a window 1000 wide, x is 870, or 100 in Arabic.
    m_deleteTarget->move(arabic ? 100 : win.width() - 130, win.height() - 125);
    m_deleteTarget->raise();
    // Raised after the delete target, so the follower is drawn over it where they meet.
    m_follower->raise();
    m_shadow->setGeometry(0, m_appBar->height(), width(), m_shadow->height());
    m_shadow->raise();
    const QSize hint = m_loading->sizeHint();
    // Centred, 8 pixels above the lower edge: in an area of 800 by 600, a hint of 100 by 40 lands
    // at x 350, y 552.
    m_loading->setGeometry((m_area->width() - hint.width()) / 2, m_area->height() - hint.height() - 8, hint.width(),
                           hint.height());
    m_loading->raise();
}

bool ChatWindows::eventFilter(QObject *watched, QEvent *event)
{
    // Only listens: the event is not consumed, so the area still handles its own resize.
    if (watched == m_area && event->type() == QEvent::Resize)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

void ChatWindows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ChatWindows::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_deleteTarget->setAccessibleName(m_context.scope.langKey().discardRecording());
        // A switch to or from Arabic changes the side of the delete target without any resize.
        placeOverlays();
    }
    QWidget::changeEvent(event);
}

void ChatWindows::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Gives the page colour to places no child paints, such as the gap above the input.
    p.fillRect(event->rect(), page);
}

// The library text is copied into both arguments. Their order of evaluation is not fixed, so
// moving it into one could leave the other with an emptied string.
ChatGPT::ChatGPT(AppContext &context, bool isPrivate, bool isCustomLibrary, QString massageCustomLibrary, QWidget *parent)
    : ChatGPT(context, isPrivate, isCustomLibrary, massageCustomLibrary,
              std::make_unique<ChatBloc>(context.scope, isPrivate, isCustomLibrary, massageCustomLibrary), nullptr,
              parent)
{
}

// Derives the chat's kind from the stored data: a library label that is not empty makes it a
// custom library chat. The pointer to stored is used only while the constructor runs.
ChatGPT::ChatGPT(AppContext &context, const StoredConversation &stored, QWidget *parent)
    : ChatGPT(context, stored.assistant == HistoryAssistant::private_, !stored.libraryLabel.isEmpty(),
              stored.libraryLabel, std::make_unique<ChatBloc>(context.scope, chatResumeFrom(stored)), &stored, parent)
{
}

// m_events is built from *m_bloc, so the class must declare m_bloc first.
ChatGPT::ChatGPT(AppContext &context, bool isPrivate, bool isCustomLibrary, QString massageCustomLibrary,
                 std::unique_ptr<ChatBloc> bloc, const StoredConversation *stored, QWidget *parent)
    : QWidget(parent), m_context(context), m_isPrivate(isPrivate), m_isCustomLibrary(isCustomLibrary),
      m_massageCustomLibrary(std::move(massageCustomLibrary)), m_bloc(std::move(bloc)),
      m_events(std::make_unique<ChatEvents>(*m_bloc))
{
    setObjectName(QStringLiteral("chatGPT"));
    m_windows = new ChatWindows(*m_events, context, isPrivate, isCustomLibrary, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_windows);
    // Must hold the starting state before stateChanged is connected, since onState reacts only to
    // differences from it.
    m_previous = m_bloc->state();
    m_windows->setState(m_previous);
    connect(m_bloc.get(), &ChatBloc::stateChanged, this, &ChatGPT::onState);
    connect(m_bloc.get(), &ChatBloc::formCloseRequested, this, [this] {
        if (m_dialog)
            m_dialog->closeForm();
    });
    connect(m_windows->appBar()->settingsButton(), &QAbstractButton::clicked, this, [this] { openSettings(false); });
    connect(m_bloc.get(), &ChatBloc::serviceSettingsWanted, this, [this] { openSettings(true); });

    HistoryStore &store = context.scope.historyStore();
    m_recorder = std::make_unique<HistoryRecorder>(store, context.scope.langKey().localeName());
    if (stored) {
        // Comes before record is connected below, so the recorder already knows the stored
        // conversation when the first change arrives.
        m_recorder->resume(*stored, m_bloc->state());
        // A conversation reopens where it left off: at its last message.
        if (m_bloc->state().scrollController)
            m_bloc->state().scrollController->jumpToEnd();
        // No opening answer takes the focus here: the next question can be typed at once.
        QTimer::singleShot(0, this, [this] {
            if (m_bloc->state().focusNode)
                m_bloc->state().focusNode->requestFocus();
        });
    }
    connect(m_bloc.get(), &ChatBloc::stateChanged, m_recorder.get(), &HistoryRecorder::record);
    // The store belongs to the scope, not to this page; with this page as receiver, the
    // connections end when it is destroyed.
    connect(&store, &HistoryStore::damagedReplaced, this, [this] { showToast(m_context.scope.langKey().historyDamaged()); });
    connect(&store, &HistoryStore::saveFailed, this, [this](bool diskFull, const QString &reason) {
        const AppLocalizations &t = m_context.scope.langKey();
        showToast(diskFull ? t.historyDiskFull() : t.historyNotSaved(reason));
    });
    connect(&store, &HistoryStore::saveResumed, this, [this] { showToast(m_context.scope.langKey().historySavedAgain()); });
    m_historyPanel = new HistoryPanel(context.scope, store, isPrivate, this);
    connect(m_windows->appBar()->historyButton(), &QAbstractButton::clicked, this, &ChatGPT::toggleHistoryPanel);
    connect(m_historyPanel, &HistoryPanel::notice, this, &ChatGPT::showToast);
    connect(m_historyPanel, &HistoryPanel::panelClosed, this, [this] {
        // Gives the keyboard focus back to the button that opens the panel.
        if (m_windows)
            m_windows->appBar()->historyButton()->setFocus();
    });
    connect(m_historyPanel, &HistoryPanel::openRequested, this, &ChatGPT::continueConversation);
    auto *historyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    historyKey->setObjectName(QStringLiteral("historyShortcut"));
    connect(historyKey, &QShortcut::activated, this, &ChatGPT::toggleHistoryPanel);
}

void ChatGPT::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHistoryPanel();
}

// Puts the panel below the app bar, on the right or, in Arabic, on the left, and never wider than
// the page. The height stops at 0 when the page is shorter than the bar.
void ChatGPT::placeHistoryPanel()
{
    if (!m_historyPanel || !m_windows)
        return;
    const int top = m_windows->appBar()->height();
    const bool arabic = ContextExtension(m_context.scope).isArabicLang();
    const int width = std::min(HistoryPanel::panelWidth, this->width());
    m_historyPanel->setGeometry(arabic ? 0 : this->width() - width, top, width, std::max(0, height() - top));
    m_historyPanel->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
}

void ChatGPT::toggleHistoryPanel()
{
    if (m_historyPanel->isVisible()) {
        m_historyPanel->hidePanel();
        return;
    }
    // Placed again before showing, because the language, and with it the side, may have changed
    // without a resize.
    placeHistoryPanel();
    m_historyPanel->showPanel();
}

void ChatGPT::showToast(const QString &text)
{
    const ContextExtension ctx(m_context.scope);
    m_context.toasts.showToast(text, {QColor(Qt::white), QColor(0xFF444344), toastTextSize, ctx.fontFamily()});
}

void ChatGPT::continueConversation(const StoredConversation &stored)
{
    m_historyPanel->hidePanel();
    // fromValue copies the conversation into the route arguments, so it does not depend on the
    // panel or on this page, which the new route replaces.
    m_context.navigator.pushReplacementNamed(QStringLiteral("/ChatGPT"),
                                             {{QStringLiteral("isPrivate"), m_isPrivate},
                                              {QStringLiteral("resume"), QVariant::fromValue(stored)}});
}

SettingsDialog *ChatGPT::settingsDialog() const
{
    return m_settings.data();
}

void ChatGPT::openSettings(bool keyWanted)
{
    // One dialog at a time: while it is open, another request is ignored, even one with a
    // different keyWanted.
    if (m_settings)
        return;
    auto *dialog = new SettingsDialog(m_context.scope, keyWanted, this);
    m_settings = dialog;
    // Tied to accepted, so a dialog that is rejected resends nothing.
    connect(dialog, &QDialog::accepted, this, [this] { m_bloc->resendHeldQuestion(); });
    dialog->present();
}

ChatGPT::~ChatGPT()
{
    // The components hold the chat: they go first, then the chat is closed.
    if (m_dialog)
        delete m_dialog.data();
    if (m_settings)
        delete m_settings.data();
    // A reading direction flipped since the last closed message is kept too.
    if (m_recorder)
        m_recorder->record(m_bloc->state());
    // Deleted here because QWidget would delete its children only after this class's members are
    // gone, when the windows would still refer to a destroyed m_events.
    delete m_historyPanel;
    delete m_windows;
    m_bloc->close();
}

ContentDialog *ChatGPT::contentDialog() const
{
    return m_dialog.data();
}

// Takes the same path as a signal from the bloc, m_previous included, but leaves the bloc's own
// state alone.
void ChatGPT::render(const ChatState &state)
{
    onState(state);
}

void ChatGPT::onState(const ChatState &state)
{
    const ChatState previous = m_previous;
    // Advanced before anything reacts, so a state change raised from within the calls below is
    // compared with this state and does not repeat its toast.
    m_previous = state;
    m_windows->setState(state);

    // The same text twice in a row counts once; it shows again only after another or an empty text
    // came between.
    const bool newToast = state.errorMassageInToast != previous.errorMassageInToast && !state.errorMassageInToast.isEmpty();
    const bool dialogChanged = state.showDialog != previous.showDialog;
    if (!newToast && !dialogChanged)
        return;
    // The form goes first and gets the whole state, so no toast is shown while it is wanted.
    if (state.showDialog == DialogsInIntroPage::showDialog) {
        openForm(state);
        return;
    }
    // Also reached when a form was just dismissed and there is no message to show.
    if (state.errorMassageInToast.isEmpty())
        return;
    showToast(state.errorMassageInToast);
}

void ChatGPT::openForm(const ChatState &state)
{
    if (m_dialog)
        m_dialog->closeForm();
    auto *dialog = new ContentDialog(*m_events, m_context.scope, state, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    const QRect area = window()->geometry();
    // For a dialog of 400 by 300 over a window of 1000 by 800 at (100, 100), this gives (400,
    // 350).
    dialog->move(area.center() - dialog->rect().center());
    // Returns at once, unlike exec(), so onState finishes while the form is still open.
    dialog->open();
}
