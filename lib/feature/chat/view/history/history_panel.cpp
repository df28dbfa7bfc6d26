/*
 * Lists one assistant's stored conversations and acts on the current row. Typing restarts a delay
 * timer, whose timeout calls reload(); that awaits the store, rebuilds the rows and starts a
 * second timer, which fills in search snippets for the rows near the view. The actions take the
 * conversation id from the current row's data, and rename and delete leave the rows alone: these
 * change when HistoryStore::changed triggers another reload(). Because the panel or its list can
 * go while a coroutine waits, a QPointer and two counters are checked before a late result is
 * used.
 */
#include "history_panel.h"

#include "app_scope.h"
#include "data/history/history_database.h"
#include "data/history/history_export.h"
#include "data/history/history_store.h"
#include "feature/chat/view/components/chat_icons.h"
#include "history_ask_dialog.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

constexpr int idRole = Qt::UserRole + 1;
// The title as stored, kept apart from the row's text, which shows "…" for an empty title.
// Renaming and exporting start from this one.
constexpr int titleRole = Qt::UserRole + 2;
// A row listed by a search without its snippet yet: the matching message to ask it for, and whether it
// has been asked.
constexpr int matchRole = Qt::UserRole + 3;
constexpr int askedRole = Qt::UserRole + 4;

const char *panelStyle =
    "QFrame#historyPanel { background: #1E1E1E; border: none; }"
    "QLabel { color: white; }"
    "QLabel#historyHeading { font-size: 18px; font-weight: 600; }"
    "QLabel#historyEmpty { color: #A0A0A0; font-size: 14px; }"
    "QLineEdit { background: #121212; color: white; border: 1px solid #555; border-radius: 4px; padding: 6px;"
    " font-size: 14px; }"
    "QLineEdit:focus { border-color: #FBA919; }"
    "QListWidget { background: #1E1E1E; color: white; border: none; font-size: 14px; outline: none; }"
    "QListWidget::item { padding: 8px 6px; border-bottom: 1px solid #2E2E2E; }"
    "QListWidget::item:selected { background: #3A3320; color: white; }"
    "QListWidget:focus { border: 1px solid #FBA919; }"
    "QPushButton { background: #2D2D2D; color: white; border: none; border-radius: 4px; padding: 6px 8px;"
    " font-size: 13px; }"
    "QPushButton:hover { background: #3A3A3A; }"
    "QPushButton:disabled { color: #777; }"
    "QPushButton:focus { border: 2px solid #FBA919; }";

// The snippet's match marks become guillemets around the matching words.
QString shownSnippet(QString snippet)
{
    snippet.replace(HistoryDatabase::matchStart, QChar(0x00AB));
    snippet.replace(HistoryDatabase::matchEnd, QChar(0x00BB));
    // Line breaks inside the snippet must go, since a row's text uses them to part title, date and
    // snippet.
    return snippet.simplified();
}

// Until a snippet arrives its line is held, so that rows do not grow under the pointer.
const QString snippetToCome = QStringLiteral("…");

QLocale localeFor(const QString &code)
{
    // Twi's dates follow Akan, its language group.
    return QLocale(code == QLatin1String("tw") ? QStringLiteral("ak") : code);
}

} // namespace

// The panel starts hidden and without rows; showPanel() brings the first list. The scope is held
// by reference and must outlive the panel, while the store sits in a QPointer that turns null when
// the store is destroyed, so each use of it tests m_store first.
HistoryPanel::HistoryPanel(AppScope &scope, HistoryStore &store, bool isPrivate, QWidget *parent)
    : QFrame(parent), m_scope(scope), m_store(&store),
      m_assistant(isPrivate ? HistoryAssistant::private_ : HistoryAssistant::smart), m_heading(new QLabel(this)),
      m_close(new ChatIconButton(ChatIcon::close, Qt::white, 20, this)), m_search(new QLineEdit(this)),
      m_list(new QListWidget(this)), m_empty(new QLabel(this)), m_open(new QPushButton(this)),
      m_rename(new QPushButton(this)), m_export(new QPushButton(this)), m_copy(new QPushButton(this)),
      m_delete(new QPushButton(this)), m_deleteAll(new QPushButton(this))
{
    setObjectName(QStringLiteral("historyPanel"));
    setStyleSheet(QString::fromLatin1(panelStyle));
    setAutoFillBackground(true);
    setFixedWidth(panelWidth);
    m_heading->setObjectName(QStringLiteral("historyHeading"));
    m_close->setObjectName(QStringLiteral("historyClose"));
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setClearButtonEnabled(true);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setWordWrap(true);
    // Rows wrap and have two or three lines or more, so their heights differ and must be measured
    // one by one.
    m_list->setUniformItemSizes(false);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_open->setObjectName(QStringLiteral("historyOpenButton"));
    m_rename->setObjectName(QStringLiteral("historyRenameButton"));
    m_export->setObjectName(QStringLiteral("historyExportButton"));
    m_copy->setObjectName(QStringLiteral("historyCopyButton"));
    m_delete->setObjectName(QStringLiteral("historyDeleteButton"));
    m_deleteAll->setObjectName(QStringLiteral("historyDeleteAllButton"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(m_heading, 1);
    top->addWidget(m_close);
    layout->addLayout(top);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    // Takes the same place and stretch as the list: reload() shows one of the two and hides the
    // other, which keeps the buttons below where they are.
    layout->addWidget(m_empty, 1);
    auto *actions = new QGridLayout;
    actions->setSpacing(6);
    actions->addWidget(m_open, 0, 0);
    actions->addWidget(m_rename, 0, 1);
    actions->addWidget(m_delete, 0, 2);
    actions->addWidget(m_export, 1, 0, 1, 2);
    actions->addWidget(m_copy, 1, 2);
    actions->addWidget(m_deleteAll, 2, 0, 1, 3);
    layout->addLayout(actions);
    setTabOrder(m_search, m_list);

    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(searchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] { reload(); });
    // Starting a running timer begins its wait again. Three letters typed 50 ms apart therefore
    // cause one search, 150 ms after the third.
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchDelay.start(); });
    // Return does not hurry the search; it moves to the first of the rows now shown, from where
    // the arrow keys and Return work on the list.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_list->count() > 0) {
            m_list->setCurrentRow(0);
            m_list->setFocus();
        }
    });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    // Once per turn of the event loop however much the list scrolls or resizes.
    m_snippetsInView.setSingleShot(true);
    m_snippetsInView.setInterval(0);
    connect(&m_snippetsInView, &QTimer::timeout, this, [this] { loadSnippetsInView(); });
    // The overload without arguments is needed: with start(int) the scroll position would be taken
    // as the timer's interval.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, &m_snippetsInView, qOverload<>(&QTimer::start));
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, &m_snippetsInView, qOverload<>(&QTimer::start));
    connect(m_list, &QListWidget::itemActivated, this, [this] { openSelected(); });
    connect(m_open, &QPushButton::clicked, this, [this] { openSelected(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { copySelected(); });
    connect(m_rename, &QPushButton::clicked, this, &HistoryPanel::askRename);
    connect(m_delete, &QPushButton::clicked, this, [this] { askDelete(false); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { askDelete(true); });
    connect(m_export, &QPushButton::clicked, this, &HistoryPanel::chooseExportFile);
    connect(m_close, &QAbstractButton::clicked, this, &HistoryPanel::hidePanel);
    // A hidden panel skips the change, as showPanel() reloads anyway.
    connect(&store, &HistoryStore::changed, this, [this] {
        if (isVisible())
            reload();
    });
    // Texts and button states are set before the panel can be seen; both functions run again
    // later, so they must not depend on being called once.
    applyTexts();
    updateButtons();
    hide();
}

// Sets the texts of the fixed widgets only. The dates in the rows and the text of the empty label
// are also in the chosen language, but reload() writes those.
void HistoryPanel::applyTexts()
{
    const AppLocalizations &t = m_scope.langKey();
    m_heading->setText(t.historyTitle());
    setAccessibleName(t.historyOpen());
    m_close->setLabel(t.historyClose());
    m_search->setPlaceholderText(t.historySearch());
    m_search->setAccessibleName(t.historySearch());
    m_list->setAccessibleName(t.historyList());
    const QList<QPair<QPushButton *, QString>> labels{
        {m_open, t.historyContinue()}, {m_rename, t.historyRename()}, {m_delete, t.historyDelete()},
        {m_export, t.historyExport()}, {m_copy, t.historyCopy()},     {m_deleteAll, t.historyDeleteAll()}};
    for (const auto &[button, label] : labels) {
        button->setText(label);
        button->setAccessibleName(label);
    }
}

void HistoryPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        applyTexts();
        // The rows hold dates already formatted in the former language, so a visible list has to
        // be rebuilt. A hidden one gets its new dates on the next showPanel().
        if (isVisible())
            reload();
    }
    QFrame::changeEvent(event);
}

void HistoryPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hidePanel();
        return;
    }
    // Delete needs the focus in the list, so that the key pressed in the search field or on a
    // button does not ask to remove a conversation. F2 below works from anywhere in the panel that
    // lets the key through.
    if (event->key() == Qt::Key_Delete && m_list->hasFocus() && selectedId() != 0) {
        askDelete(false);
        return;
    }
    if (event->key() == Qt::Key_F2 && selectedId() != 0) {
        askRename();
        return;
    }
    QFrame::keyPressEvent(event);
}

void HistoryPanel::showPanel()
{
    show();
    raise();
    // Comes after show(), so the focus goes to a field that is on screen. Rows from the last
    // showing stay until the store has answered the reload.
    m_search->setFocus();
    reload();
}

void HistoryPanel::hidePanel()
{
    // A second call while hidden does nothing, so panelClosed is not emitted twice for one
    // closing.
    if (!isVisible())
        return;
    hide();
    emit panelClosed();
}

qint64 HistoryPanel::selectedId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // 0 stands for "nothing chosen" throughout this class, which relies on no stored conversation
    // having that id.
    return item ? item->data(idRole).toLongLong() : 0;
}

void HistoryPanel::updateButtons()
{
    const bool chosen = selectedId() != 0;
    // Hidden rather than greyed out: no control on screen is one that cannot act.
    for (QPushButton *button : {m_open, m_rename, m_delete, m_export, m_copy})
        button->setVisible(chosen);
    // An empty list during a search only means that nothing matched, so Delete all stays while
    // there is search text. It removes all of the assistant's conversations, not just the matches.
    m_deleteAll->setVisible(m_list->count() > 0 || !m_search->text().trimmed().isEmpty());
}

QString HistoryPanel::relativeDate(const QDateTime &when) const
{
    const QLocale locale = localeFor(m_scope.langKey().localeName());
    const QDateTime local = when.toLocalTime();
    // Counts calendar days, not spans of 24 hours: a conversation from 23:50 seen at 00:10 gives 1
    // and reads as yesterday.
    const qint64 days = local.date().daysTo(QDate::currentDate());
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    if (days == 0)
        return time;
    if (days == 1)
        return m_scope.langKey().historyYesterday() + QStringLiteral(" ") + time;
    // Two to six days back, a weekday name is unambiguous; at seven it would be today's own. A
    // date in the future gives a negative count and also falls through to the plain date.
    if (days > 1 && days < 7)
        return locale.dayName(local.date().dayOfWeek(), QLocale::LongFormat) + QStringLiteral(" ") + time;
    return locale.toString(local.date(), QLocale::ShortFormat);
}

QCoro::Task<> HistoryPanel::reload()
{
    if (!m_store)
        co_return;
    // Marks this call as the newest. If the search for "a" takes number 5 and the one for "ab"
    // number 6, an answer to 5 that arrives last finds m_generation at 6 and is dropped.
    const int generation = ++m_generation;
    const QString typed = m_search->text().trimmed();
    // Tells after the wait whether the panel still exists. It has to be tested before
    // m_generation, which is itself a member of the panel.
    QPointer<HistoryPanel> self(this);
    QList<ConversationSummary> rows;
    if (typed.isEmpty())
        rows = co_await m_store->list(m_assistant);
    else
        rows = co_await m_store->search(m_assistant, typed);
    // A newer list or search was asked for meanwhile: it shows instead.
    if (!self || generation != m_generation)
        co_return;
    // Read after the wait, so a row the user chose meanwhile is the one kept.
    const qint64 kept = selectedId();
    m_list->clear();
    // Separate from m_generation, which already moves when a reload begins: snippets for the
    // present rows may still land while the next search is under way.
    ++m_listShown;
    // The search field may hold newer text by the time snippets are asked for, so the text that
    // produced these rows is remembered.
    m_searched = typed;
    for (const ConversationSummary &row : rows) {
        const QString title = row.title.isEmpty() ? QStringLiteral("…") : row.title;
        // A row with a matching message but no snippet yet gets the placeholder line and is filled
        // in by loadSnippetsInView().
        const bool pending = row.snippet.isEmpty() && row.match != 0;
        const QString snippet = pending ? snippetToCome : shownSnippet(row.snippet);
        QString text = title + QLatin1Char('\n') + relativeDate(row.updated);
        if (!snippet.isEmpty())
            text += QLatin1Char('\n') + snippet;
        // Creating the item with the list as its parent also appends it, so the rows keep the
        // store's order.
        auto *item = new QListWidgetItem(text, m_list);
        item->setData(idRole, row.id);
        item->setData(titleRole, row.title);
        if (pending)
            item->setData(matchRole, row.match);
        item->setData(Qt::AccessibleTextRole, title + QStringLiteral(", ") + relativeDate(row.updated));
        if (row.id == kept)
            m_list->setCurrentItem(item);
    }
    // Falls back to the first row when the former one is not in the new list, so that the buttons
    // have something to act on.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    const bool none = rows.isEmpty();
    m_empty->setText(typed.isEmpty() ? m_scope.langKey().historyEmpty() : m_scope.langKey().historyNoMatch());
    m_empty->setVisible(none);
    m_list->setVisible(!none);
    // Needed besides the currentRowChanged connection: Delete all depends on the row count and the
    // search text, which can change while the current row stays at none.
    updateButtons();
    // A list too short to scroll may never move its scroll bar, so the first snippets are asked
    // for from here. The timer lets the new rows be laid out first.
    m_snippetsInView.start();
}

// Asks the snippets of the rows in view, and of a screenful below them, that still wait for theirs.
QCoro::Task<> HistoryPanel::loadSnippetsInView()
{
    if (!m_store || m_list->count() == 0 || !m_list->isVisible())
        co_return;
    const QRect view = m_list->viewport()->rect();
    const QModelIndex top = m_list->indexAt(QPoint(view.center().x(), view.top()));
    // No row lies at the bottom edge when the list ends above it; the last row is then taken as
    // the end of the view.
    const QModelIndex bottom = m_list->indexAt(QPoint(view.center().x(), view.bottom()));
    const int first = top.isValid() ? top.row() : 0;
    const int shown = (bottom.isValid() ? bottom.row() : m_list->count() - 1) - first + 1;
    // With rows 10 to 17 in view, first is 10 and shown is 8, so last is 26 and rows 18 to 26 are
    // fetched ahead. In a list of 20 rows it stops at 19.
    const int last = std::min(m_list->count() - 1, first + 2 * shown);
    QList<qint64> matches;
    for (int row = first; row <= last; ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (const qint64 match = item->data(matchRole).toLongLong(); match != 0 && !item->data(askedRole).toBool()) {
            matches.append(match);
            // Set before the wait, so that scrolling while the answer is on its way does not ask
            // for the same snippets again.
            item->setData(askedRole, true);
        }
    }
    if (matches.isEmpty())
        co_return;
    // Remembers which list the request belongs to, since row numbers and items mean nothing once
    // reload() has rebuilt it.
    const int shownList = m_listShown;
    QPointer<HistoryPanel> self(this);
    const QHash<qint64, QString> snippets = co_await m_store->snippets(m_searched, matches);
    // The list was replaced meanwhile: these rows are gone.
    if (!self || shownList != m_listShown)
        co_return;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const qint64 match = item->data(matchRole).toLongLong();
        if (match == 0 || !matches.contains(match))
            continue;
        // The title and date lines stay; the held line becomes the snippet, or goes when there is none.
        const QString snippet = snippets.value(match);
        QString text = item->text().section(QLatin1Char('\n'), 0, 1);
        if (!snippet.isEmpty())
            text += QLatin1Char('\n') + shownSnippet(snippet);
        // The new text can change the row's height and with it the scroll range, which starts
        // m_snippetsInView again. Rows already asked for are skipped there, so this comes to rest.
        item->setText(text);
        // With the match cleared the row reads as 0 and no longer counts as waiting.
        item->setData(matchRole, QVariant());
    }
}

// The chosen conversation, or none when nothing is chosen, it is gone or the panel went while it loaded.
QCoro::Task<std::optional<StoredConversation>> HistoryPanel::loadSelected()
{
    // Taken before the wait: moving to another row while loading does not change which
    // conversation is returned.
    const qint64 id = selectedId();
    if (id == 0 || !m_store)
        co_return std::nullopt;
    QPointer<HistoryPanel> self(this);
    std::optional<StoredConversation> conversation = co_await m_store->load(id);
    if (!self)
        co_return std::nullopt;
    co_return conversation;
}

QCoro::Task<> HistoryPanel::openSelected()
{
    const std::optional<StoredConversation> conversation = co_await loadSelected();
    // A value also proves that the panel outlived the wait, as loadSelected() returns none
    // otherwise; no further check is needed before touching members here or in copySelected().
    if (conversation)
        emit openRequested(*conversation);
}

QCoro::Task<> HistoryPanel::copySelected()
{
    const std::optional<StoredConversation> conversation = co_await loadSelected();
    if (!conversation)
        co_return;
    const AppLocalizations &t = m_scope.langKey();
    QGuiApplication::clipboard()->setText(historyMarkdown(*conversation, t.historyYou(), t.historyAssistant()));
    emit notice(t.historyCopied());
}

// The path is taken by value because the coroutine still needs it after the wait, when a caller's
// string could be gone.
QCoro::Task<bool> HistoryPanel::exportTo(qint64 id, QString path)
{
    if (!m_store)
        co_return false;
    QPointer<HistoryPanel> self(this);
    const std::optional<StoredConversation> conversation = co_await m_store->load(id);
    if (!self)
        co_return false;
    const AppLocalizations &t = m_scope.langKey();
    bool saved = false;
    if (conversation) {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed
        // export leaves an existing file as it was. commit() also returns false after a failed
        // write, which is why the result of write() is not looked at.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(historyMarkdown(*conversation, t.historyYou(), t.historyAssistant()).toUtf8());
            saved = file.commit();
        }
    }
    // Runs for success and failure alike; a conversation that no longer exists is reported as a
    // failed export.
    emit notice(saved ? t.historyExported() : t.historyExportFailed());
    co_return saved;
}

void HistoryPanel::chooseExportFile()
{
    const qint64 id = selectedId();
    if (id == 0)
        return;
    const AppLocalizations &t = m_scope.langKey();
    // There is a current item here, since selectedId() gives 0 without one.
    QString name = m_list->currentItem()->data(titleRole).toString().simplified();
    // Replaces characters that Windows does not allow in file names: "Plan: A/B" becomes "Plan  A
    // B".
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral(" "));
    if (name.isEmpty())
        name = t.historyTitle();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto *dialog = new QFileDialog(this, t.historyExport(), QDir(folder).filePath(name.left(60) + QStringLiteral(".md")),
                                   t.historyExportFilter());
    dialog->setObjectName(QStringLiteral("historyExportDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("md"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The id is fixed when the dialog opens, so the chosen conversation is exported even if the
    // list is reloaded or another row becomes current before a file is picked.
    connect(dialog, &QFileDialog::fileSelected, this, [this, id](const QString &path) { exportTo(id, path); });
    dialog->open();
}

void HistoryPanel::askRename()
{
    const qint64 id = selectedId();
    if (id == 0)
        return;
    const AppLocalizations &t = m_scope.langKey();
    QPointer<HistoryPanel> self(this);
    auto *dialog = new HistoryAskDialog(
        m_scope, t.historyRenameLabel(), t.historyRename(), m_list->currentItem()->data(titleRole).toString(),
        [self, id](QString title) {
            // Runs when the user confirms, perhaps long after the dialog opened, so the panel and
            // the store are both checked again. The title arrives trimmed and not empty.
            if (self && self->m_store)
                self->m_store->rename(id, title);
        },
        this);
    dialog->present();
}

void HistoryPanel::askDelete(bool all)
{
    const qint64 id = selectedId();
    // Deleting everything needs no chosen row; deleting one does.
    if (!all && id == 0)
        return;
    const AppLocalizations &t = m_scope.langKey();
    QPointer<HistoryPanel> self(this);
    const HistoryAssistant assistant = m_assistant;
    // Passing no field gives the plain question, with the focus on Cancel. The id and the
    // assistant are captured now, so confirming removes what the question was about.
    auto *dialog = new HistoryAskDialog(
        m_scope, all ? t.historyDeleteAllConfirm() : t.historyDeleteConfirm(),
        all ? t.historyDeleteAll() : t.historyDelete(), std::nullopt,
        [self, id, all, assistant](QString) {
            if (!self || !self->m_store)
                return;
            if (all)
                self->m_store->removeAll(assistant);
            else
                self->m_store->remove(id);
        },
        this);
    dialog->present();
}
