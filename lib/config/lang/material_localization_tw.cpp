/*
 * Answers a few Qt source strings with Twi labels, matching on the text alone and ignoring the
 * context. Spellings with and without the "&" shortcut mark share one label.
 */
#include "material_localization_tw.h"

#include <QByteArray>

QString MaterialLocalizationKaDelegate::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return {};
    const QByteArray source(sourceText);
    if (source == "&Copy" || source == "Copy")
        return m_texts.copyButtonLabel;
    if (source == "Cu&t" || source == "Cut")
        return m_texts.cutButtonLabel;
    if (source == "Delete" || source == "&Delete")
        return m_texts.deleteButtonTooltip;
    if (source == "Back" || source == "&Back")
        return m_texts.backButtonTooltip;
    // The kinds of window a screen reader names.
    if (source == "dialog")
        return m_texts.dialogLabel;
    if (source == "alert message")
        return m_texts.alertDialogLabel;
    // A null string tells Qt there is no entry here, so the English source text can still be
    // shown.
    return {};
}
