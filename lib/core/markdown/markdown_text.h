#pragma once
#include <QString>
#include <QStringView>

// Markdown as this app reads it: GitHub tables, task lists, strike-through and bare addresses; raw
// HTML is never interpreted, it stays text.
unsigned markdownParserFlags();

// The words a reader sees in rendered Markdown, without marks: what is read aloud and what a screen
// reader gets. Code is included as written; an image gives its alt text.
QString markdownToPlainText(const QString &source);

// The character an HTML entity such as "&amp;" or "&#x263A;" stands for; unknown ones stay as written.
QString decodeEntity(QStringView entity);

// The address a Markdown link may open, or "" when it must not open: only http, https and mailto.
// Bare "www." and e-mail addresses get their scheme.
QString openableLinkTarget(const QString &href);
