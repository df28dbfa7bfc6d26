/*
 * Goes once through the shown messages and writes a speaker heading only where the sender differs
 * from the message before.
 */
#include "history_export.h"

QString historyMarkdown(const StoredConversation &conversation, const QString &userHeading,
                        const QString &assistantHeading)
{
    QString out;
    // simplified() turns line breaks in a title into spaces, which keeps the heading on one line.
    if (!conversation.title.isEmpty())
        out += QStringLiteral("# ") + conversation.title.simplified() + QStringLiteral("\n\n");
    int lastSender = -1;
    for (const StoredMessage &message : conversation.shown) {
        if (message.sender != lastSender) {
            out += QStringLiteral("## ") + (message.sender == 0 ? userHeading : assistantHeading)
                + QStringLiteral("\n\n");
            lastSender = message.sender;
        }
        out += message.content + QStringLiteral("\n\n");
    }
    return out;
}
