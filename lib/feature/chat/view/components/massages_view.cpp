/*
 * Stacks an optional title over the message list and hands each chat state on to both. The title's
 * visibility and margins are settled first, then the list takes the state, and last the view
 * checks whether an answer has just ended. That check needs every state in order, since it
 * compares with the one before.
 */
#include "massages_view.h"

#include "app_scope.h"
#include "feature/chat/bloc/chat_state.h"
#include "massage_list.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

MassageView::MassageView(ChatEvents &chat, AppScope &scope, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_title(new QLabel(this)), m_list(new MassageList(chat, scope, this))
{
    setObjectName(QStringLiteral("massageView"));
    m_title->setObjectName(QStringLiteral("titleForChat"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("QLabel#titleForChat { color: white; background: rgba(251,169,25,128);"
                                          " border: 1px solid #FBA919; border-radius: 20px; padding: 8px;"
                                          " font-family: 'Myriad Pro'; font-size: 16px; }"));
    m_title->hide();
    m_list->setAccessibleName(scope.langKey().conversation());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *titleRow = new QVBoxLayout;
    titleRow->setContentsMargins(8, 8, 8, 8);
    titleRow->addWidget(m_title);
    layout->addLayout(titleRow);
    layout->addWidget(m_list, 1);
}

void MassageView::setState(const ChatState &state)
{
    const bool showTitle = state.isCustomLibrary && !state.titleForChat.isEmpty();
    if (showTitle)
        m_title->setText(state.titleForChat);
    m_title->setVisible(showTitle);
    // Item 0 is the title row, so the constructor must keep adding it first. Its margins go to
    // zero together with the title.
    layout()->itemAt(0)->layout()->setContentsMargins(showTitle ? QMargins(8, 8, 8, 8) : QMargins());
    m_list->setState(state);
    announceCompletedAnswer(state);
}

// A screen reader hears the whole answer once it is complete, never the pieces as they arrive.
void MassageView::announceCompletedAnswer(const ChatState &state)
{
    const bool answering = state.isTyping || state.isTypingFromStream;
    // True only on the step from answering to not answering. The flag is stored before the early
    // return, so one answer cannot be announced twice.
    const bool finished = m_answering && !answering;
    m_answering = answering;
    const QList<ChatModelPtr> &messages = state.shownMassages();
    if (!finished || messages.isEmpty() || messages.last()->sender != 1 || messages.last()->content.isEmpty())
        return;
    // The description is set before the alert is sent, so a reader that asks for it in response
    // gets the new text.
    m_list->setAccessibleDescription(messages.last()->content);
    QAccessibleEvent alert(m_list, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void MassageView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_list->setAccessibleName(m_scope.langKey().conversation());
    QWidget::changeEvent(event);
}
