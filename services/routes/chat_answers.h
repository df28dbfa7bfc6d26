#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Scripted answers of the stand-in's chat services.
namespace ChatAnswers {

enum class Language { Arabic, English, Turkish, Twi, French, Spanish, Russian };

// The language a text is written in, judged by its letters.
Language languageOf(const QString &text);
// The name a language-naming request answers with, in English.
QString languageName(Language language);

// test profile: the question echoed, so a test can tell which question an answer belongs to.
QString testAnswer(const QString &question);
// demo profile: a short, readable answer in the question's language that says it comes from the stand-in.
QString demoAnswer(const QString &question, bool isIntroduction);
QString demoDocumentAnswer(const QString &question);

// The text cut at spaces into pieces that join back to it exactly; each piece but the first starts
// with its space.
QList<QString> words(const QString &text);
// The bytes cut into pieces of `size` bytes, so multi-byte characters and CR LF fall apart.
QList<QByteArray> cutBytes(const QByteArray &bytes, int size);

} // namespace ChatAnswers
