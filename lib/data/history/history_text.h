#pragma once
#include <QString>

// Text as the search index sees it, and the user's query made safe for it.
namespace HistoryText {

// Arabic without harakat, the superscript alef and tatweel, with hamza-carrying alefs as plain alef; the
// index's tokenizer folds Latin diacritics and case itself.
QString normalized(const QString &text);

// The words of a typed query, each quoted, so nothing the user types can change the query's syntax.
// The last word also matches as a prefix while it is typed. Empty when there is no word.
QString ftsQuery(const QString &typed);

// A conversation's title: the text on one line, cut at a word near maxLength with an ellipsis.
QString title(const QString &text, int maxLength = 80);

} // namespace HistoryText
