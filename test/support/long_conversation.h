#pragma once
// Conversations as people keep them, for the long-history tests and benchmarks.
#include "data/history/history_types.h"

// `count` shown messages: an opening answer, then questions and answers in turn. Questions are short
// or a few lines; answers are prose of a few sentences to several paragraphs, or Markdown with a
// heading, a list, code or a table; every fifth exchange is in Arabic. The same count gives the same
// texts; the sent list holds the opening instruction and every question and answer.
StoredConversation longConversation(int count, HistoryAssistant assistant = HistoryAssistant::smart);
