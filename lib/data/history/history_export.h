#pragma once
#include "history_types.h"

// A stored conversation as Markdown: its title, then one heading per speaker turn with the text as it
// was received. Consecutive messages of one speaker stay under one heading.
QString historyMarkdown(const StoredConversation &conversation, const QString &userHeading,
                        const QString &assistantHeading);
