#pragma once
#include "data/history/history_types.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QTimer>

class AppScope;
class ChatIconButton;
class HistoryStore;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The side panel of one assistant's past conversations: newest first with title and relative date, a
// search over every message with the matching snippet, and open, rename, delete, delete all, save as
// Markdown and copy. It sits at the end edge of the chat (the start edge in Arabic).
class HistoryPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;
    // How long typing rests before the search runs.
    static constexpr int searchDelayMs = 150;

    HistoryPanel(AppScope &scope, HistoryStore &store, bool isPrivate, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *deleteAllButton() const { return m_deleteAll; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *copyButton() const { return m_copy; }
    ChatIconButton *closeButton() const { return m_close; }

    // Shows the panel with a fresh list and the search field focused.
    void showPanel();
    void hidePanel();
    // The conversation of the current row, or 0.
    qint64 selectedId() const;
    // Writes the conversation as Markdown to path (replacing the file whole); false when it could not.
    QCoro::Task<bool> exportTo(qint64 id, QString path);
    // The rows shown are those of the latest list or search; resolves when it has landed (tests).
    QCoro::Task<> reload();

signals:
    // The chosen conversation, loaded, to be continued.
    void openRequested(const StoredConversation &conversation);
    // A short message for a toast.
    void notice(const QString &text);
    void panelClosed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();
    void updateButtons();
    QCoro::Task<std::optional<StoredConversation>> loadSelected();
    QCoro::Task<> openSelected();
    QCoro::Task<> copySelected();
    void askRename();
    void askDelete(bool all);
    void chooseExportFile();
    QString relativeDate(const QDateTime &when) const;
    QCoro::Task<> loadSnippetsInView();

    AppScope &m_scope;
    QPointer<HistoryStore> m_store;
    HistoryAssistant m_assistant;
    QLabel *m_heading;
    ChatIconButton *m_close;
    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_empty;
    QPushButton *m_open;
    QPushButton *m_rename;
    QPushButton *m_export;
    QPushButton *m_copy;
    QPushButton *m_delete;
    QPushButton *m_deleteAll;
    QTimer m_searchDelay;
    QTimer m_snippetsInView;
    int m_generation = 0;
    int m_listShown = 0; // counts the lists shown, so late snippets never land on another list's rows
    QString m_searched; // the typed text of the rows shown
};
