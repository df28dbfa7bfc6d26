/*
 * Finds the fill-in fields of a prompt template and splits a field's inner text into label and
 * example. findPromptFields keeps the inner text untrimmed, so the two split functions can be
 * applied to it as it stands.
 */
#include "prompt_fields.h"

QList<MatchPrompt> findPromptFields(const QString &prompt)
{
    QList<MatchPrompt> fields;
    qsizetype open = prompt.indexOf(QLatin1Char('#'));
    while (open >= 0) {
        const qsizetype close = prompt.indexOf(QLatin1Char('#'), open + 1);
        if (close < 0)
            break;
        const QString inner = prompt.mid(open + 1, close - open - 1);
        const auto type = inner.trimmed().contains(QLatin1String("Language")) ? TypeWidgetDialogIntroPage::dropDownLang
                                                                             : TypeWidgetDialogIntroPage::editText;
        const MatchPrompt field{inner, type};
        // A repeated field is listed once, as decided by MatchPrompt's equality.
        if (!fields.contains(field))
            fields << field;
        // The search resumes after the closing mark, so "#a#b#c#" yields the fields a and c, with
        // b as plain text.
        open = prompt.indexOf(QLatin1Char('#'), close + 1);
    }
    return fields;
}

QString promptFieldLabel(const QString &inner)
{
    const qsizetype at = inner.indexOf(QLatin1Char('='));
    return at < 0 ? inner : inner.left(at);
}

QString promptFieldExample(const QString &inner)
{
    // Searching from the end matters when there are several signs: "a=b=c" has the label "a" and
    // the example "c".
    const qsizetype at = inner.lastIndexOf(QLatin1Char('='));
    return at < 0 ? inner : inner.mid(at + 1);
}

const QStringList &promptLanguageValues()
{
    static const QStringList values{
        QStringLiteral("Arabic"),  QStringLiteral("English"), QStringLiteral("Chinese"), QStringLiteral("French"),
        QStringLiteral("Spanish"), QStringLiteral("German"),  QStringLiteral("Turkish"), QStringLiteral("Russian"),
        QStringLiteral("Urdu"),    QStringLiteral("Hindi"),
    };
    return values;
}
