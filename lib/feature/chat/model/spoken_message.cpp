/*
 * Copies a message and turns the copy's Markdown into plain text for sender 1.
 */
#include "spoken_message.h"

#include "core/markdown/markdown_text.h"

ChatModel spokenMessage(const ChatModel &message)
{
    ChatModel spoken = message;
    if (spoken.sender == 1)
        spoken.content = markdownToPlainText(spoken.content);
    return spoken;
}
