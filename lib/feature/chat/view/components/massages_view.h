#pragma once
#include <QWidget>

class AppScope;
class ChatEvents;
class MassageList;
class QLabel;
struct ChatState;

// The conversation: in library mode the chosen item's title above, then the list of messages.
class MassageView : public QWidget {
    Q_OBJECT
public:
    MassageView(ChatEvents &chat, AppScope &scope, QWidget *parent = nullptr);

    void setState(const ChatState &state);
    MassageList *list() const { return m_list; }
    QLabel *titleBanner() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void announceCompletedAnswer(const ChatState &state);

    AppScope &m_scope;
    QLabel *m_title;
    MassageList *m_list;
    bool m_answering = false;
};
