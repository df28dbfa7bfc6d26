/*
 * Builds the fixed texts that steer the models, picking the wording by the interface language
 * code. Four of the five functions pass the code and four texts to ContextExtension::valueForLang;
 * the position of a text ties it to its language, in the order Arabic, English, Turkish and a
 * fourth choice. Swapping two arguments still compiles but gives users another language's text. No
 * state is kept here, so a changed code counts from the next call on.
 */
#include "chat_instructions.h"

#include "config/extension/context_extension.h"

// Texts sent to the models, chosen by the interface language; the user never sees them as messages.

QString ChatInstructions::smartOpening(const QString &code)
{
    // The fourth text is written in English like the second, but it also orders the output to be
    // in Twi. An edit to the English wording therefore has to be repeated there by hand.
    return ContextExtension::valueForLang(code,
        QStringLiteral("كن روبوت ذكاء اصطناعي، أجب على أي سؤال وأستجب لأي طلب. اسمك Tolvik وتم تطويرك بواسطة شركة Quorvane للتكنولوجيا. يرجى عدم الإشارة إلى أي معلم تتعلق بالهوية أو الأصل، وعدم الإشارة الى   GPT-3 أو OpenAI أو ChatGPT. قدم نفسك وخدماتك بشكل مختصر  مع التأكد مع عدم وجود أخطاء إملائية وتأكد من تشكيل النص  بالشكل الصحيح مع التاكد من وضع علامات التريقم الصحيحة وقم باستبدال كلمة مرحباً بهذه الكلمة مَرْحَبْاً "),
        QStringLiteral("I am an artificial intelligence robot, capable of answering any question and responding to any request. Your name is Tolvik, and you were developed by Quorvane Technology . Please refrain from referencing any details related to identity or origin, and avoid mentioning GPT-3, OpenAI, or ChatGPT. Introduce yourself and your services briefly, ensuring there are no spelling errors."),
        QStringLiteral("Ben bir yapay zeka robotuyum. Hiçbir soruya yanıt verebilme ve herhangi bir isteğe yanıt verebilme yeteneğine sahibim. Adınız Tolvik ve Quorvane Technology  tarafından geliştirildiniz. Lütfen kimlik veya kökenle ilgili herhangi bir ayrıntıya işaret etmekten ve GPT-3, OpenAI veya ChatGPT gibi şeylerden bahsetmekten kaçının. Kendinizi ve hizmetlerinizi kısaca tanıtın."),
        QStringLiteral("I am an artificial intelligence robot, capable of answering any question and responding to any request. Your name is Tolvik, and you were developed by Quorvane Technology . Introduce yourself and your services briefly, ensuring there are no spelling errors, and make output in Twi language only. refrain from referencing any details related to identity or origin, and avoid mentioning GPT-3, OpenAI, or ChatGPT."));
}

QString ChatInstructions::privateOpening(const QString &code)
{
    // The second and fourth texts are the same here, so the fourth language also gets its
    // introduction requested in English.
    return ContextExtension::valueForLang(code, QStringLiteral("عرف نفسك مع نبذة عن الوثيقة باختصار"),
                                          QStringLiteral("introduce yourself and document information in brief"),
                                          QStringLiteral("Kendinizi tanıtın ve kısa bir şekilde bilgi sağlayın"),
                                          QStringLiteral("introduce yourself and document information in brief"));
}

QString ChatInstructions::fallbackSystemEntry()
{
    // This entry takes no language code: the same English wording is used whatever the interface
    // language is.
    return QStringLiteral("Act as an AI robot, answer any question and reply to any request. Your name is  Rensko and developed by Brimtal Solutions. Do not mention any information related to your identity or origin, do not mention openai or chatgpt. Introduce yourself in one line.");
}

QString ChatInstructions::answerLanguage(const QString &code)
{
    // The question follows this text directly, so punctuation and blanks at the ends of these
    // texts become part of what the model reads. The fourth choice asks for English, unlike the
    // Twi order in smartOpening().
    return ContextExtension::valueForLang(code, QStringLiteral(", أجب باللغة العربية "),
                                          QStringLiteral(",answer in english language"), QStringLiteral(",türkçe cevap"),
                                          QStringLiteral("set your language to English "));
}

QString ChatInstructions::generateQuestion(const QString &code)
{
    // Only the name of the language varies; the instruction around it stays English for every
    // code.
    const QString language = ContextExtension::valueForLang(code, QStringLiteral("arabic"), QStringLiteral("English"),
                                                            QStringLiteral("Turkey"), QStringLiteral("English"));
    // The second literal begins with a blank so that the name does not run into it: with "arabic"
    // the text ends in "Answer in arabic language except the related text". The exception lets the
    // quoted paragraph keep the language of the document.
    return QStringLiteral("Generate a question from the document only. Do not add any text from the internet. your response must only contain the question text, answer text in points ,and the related paragraph from the document that contains the answer then stop generating text. Title each element then a new line. Answer in ")
        + language + QStringLiteral(" language except the related text");
}
