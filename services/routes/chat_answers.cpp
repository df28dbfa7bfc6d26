/*
 * Produces canned chat texts and cuts them up for streaming. languageOf() guesses a language from
 * the characters of a text, and demoAnswer() uses that guess to pick a prepared text in Arabic,
 * Turkish, Twi or English; demoDocumentAnswer() looks for fixed instruction phrases instead.
 * Nothing here keeps state, so the same question gives the same answer each time. words() and
 * cutBytes() split a finished answer into pieces that must be sent in order.
 */
#include "chat_answers.h"

namespace ChatAnswers {

Language languageOf(const QString &text)
{
    // Two kinds of evidence are gathered in one pass: counts, which let a script win by weight,
    // and flags, where a single telling character is enough.
    int arabic = 0, cyrillic = 0, latin = 0;
    bool turkish = false, twi = false, spanish = false, french = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The two script ranges are tested without isLetter(), so Arabic digits, vowel marks and
        // punctuation count as well. A letter of any other script, Greek for instance, lands in
        // the latin count.
        if (u >= 0x0600 && u <= 0x06FF)
            ++arabic;
        else if (u >= 0x0400 && u <= 0x04FF)
            ++cyrillic;
        else if (c.isLetter())
            ++latin;
        // Letters such as ç, ö and ü are in none of these sets, so "çok güzel" alone sets no flag
        // and ends up as English.
        if (QStringView(u"ğĞşŞıİ").contains(c))
            turkish = true;
        if (QStringView(u"ɛƐɔƆ").contains(c))
            twi = true;
        // The sets can fire together: "¿Qué es?" sets spanish through its opening mark and french
        // through é. The order of the tests after the loop settles it, here for Spanish.
        if (QStringView(u"ñÑ¿¡").contains(c))
            spanish = true;
        if (QStringView(u"àâèéêëîïôûùœÀÂÈÉÊ").contains(c))
            french = true;
    }
    // A tie goes to Arabic, and the test for more than 0 keeps text without letters from counting
    // as a tie. A mostly Latin text falls through: five Arabic letters beside the six of "Tolvik"
    // are not enough. Cyrillic is not compared, so Arabic wins over it whenever both would
    // qualify.
    if (arabic > 0 && arabic >= latin)
        return Language::Arabic;
    if (cyrillic > 0 && cyrillic >= latin)
        return Language::Russian;
    if (turkish)
        return Language::Turkish;
    // The phrase catches a request that names the language but is written without its special
    // letters. The match is case-sensitive, and a Turkish letter anywhere has already decided the
    // matter above.
    if (twi || text.contains(QLatin1String("Twi language")))
        return Language::Twi;
    if (spanish)
        return Language::Spanish;
    if (french)
        return Language::French;
    // Empty text, digits alone and plain unaccented Latin text all end here.
    return Language::English;
}

// Twi is reported as "Akan", so a caller comparing against the enumerator's own name will not find
// it. The switch has no default, which lets a compiler with switch warnings flag a new enumerator
// without a case; English leaves through the final return.
QString languageName(Language language)
{
    switch (language) {
    case Language::Arabic: return QStringLiteral("Arabic");
    case Language::Turkish: return QStringLiteral("Turkish");
    case Language::Twi: return QStringLiteral("Akan");
    case Language::French: return QStringLiteral("French");
    case Language::Spanish: return QStringLiteral("Spanish");
    case Language::Russian: return QStringLiteral("Russian");
    case Language::English: break;
    }
    return QStringLiteral("English");
}

QString testAnswer(const QString &question)
{
    return QStringLiteral("Answer: ") + question;
}

namespace {

QString shortQuote(const QString &question)
{
    // Collapses line breaks and runs of spaces, so the quote stays on one line inside the sentence
    // that carries it.
    QString q = question.simplified();
    // The result never exceeds 80 UTF-16 units: 80 are kept whole, while 81 become the first 77
    // plus three dots.
    if (q.size() > 80)
        q = q.left(77) + QStringLiteral("...");
    return q;
}

} // namespace

namespace {

// A heading, a list, a table and a code block, so the demo shows how answers are rendered.
QString demoMarkdown(Language language)
{
    // Each text starts with a blank line because it is appended straight to a paragraph; without
    // it the heading would run into that paragraph's last line.
    switch (language) {
    case Language::Arabic:
        return QStringLiteral("\n\n## كيف تظهر الإجابة\n\n"
                              "- العناوين والقوائم **تُعرض** كما هي\n- الشيفرة تبقى من اليسار إلى اليمين\n\n"
                              "| العنصر | Example |\n|:--|:--|\n| شيفرة | `print()` |\n| رابط | https://example.com |\n\n"
                              "```python\nprint(\"Hello from Tolvik\")\n```");
    case Language::Turkish:
        return QStringLiteral("\n\n## Yanıt nasıl görünür\n\n"
                              "- Başlıklar ve listeler **biçimlenir**\n- Kod soldan sağa kalır\n\n"
                              "| Öğe | Örnek |\n|:--|:--|\n| Kod | `print()` |\n| Bağlantı | https://example.com |\n\n"
                              "```python\nprint(\"Merhaba, Tolvik\")\n```");
    case Language::Twi:
        return QStringLiteral("\n\n## Sɛdeɛ mmuaeɛ no da adi\n\n"
                              "- Nsɛmti ne nhyehyɛeɛ **da adi** yie\n- Code kɔ benkum kɔ nifa\n\n"
                              "| Adeɛ | Nhwɛsoɔ |\n|:--|:--|\n| Code | `print()` |\n| Link | https://example.com |\n\n"
                              "```python\nprint(\"Akwaaba, Tolvik\")\n```");
    // French, Spanish and Russian have no text of their own and get the English one, as they do in
    // demoAnswerText(), so both halves of an answer match.
    default:
        return QStringLiteral("\n\n## How answers look\n\n"
                              "- Headings and lists are **rendered**\n- Code stays left to right\n\n"
                              "| Item | Example |\n|:--|:--|\n| Code | `print()` |\n| Link | https://example.com |\n\n"
                              "```python\nprint(\"Hello from Tolvik\")\n```");
    }
}

QString demoAnswerText(const QString &question, bool isIntroduction)
{
    // Judged on the full question, not on the shortened quote, since the cut could drop the
    // letters that decide the language.
    const Language language = languageOf(question);
    const QString q = shortQuote(question);
    // An introduction uses the question only to choose the language. The other texts put the quote
    // in place of %1 with a single arg() call, so a "%1" typed by the user is inserted as it
    // stands and not expanded again.
    switch (language) {
    case Language::Arabic:
        if (isIntroduction)
            return QStringLiteral("مَرْحَبْاً! أنا Tolvik، مساعدك الذكي. أستطيع الإجابة عن الأسئلة وشرح الأفكار وكتابة النصوص "
                                  "ومساعدتك في تنظيم عملك. أنت الآن تتحدث مع خدمة محلية بديلة، لذلك إجاباتي أمثلة وليست "
                                  "ناتجة عن نموذج حقيقي. اسألني أي سؤال لترى كيف تظهر الإجابة على الشاشة.");
        return QStringLiteral("شكراً على سؤالك. هذه الإجابة من الخدمة المحلية البديلة وليست من نموذج لغوي حقيقي، فهي تبيّن "
                              "فقط كيف تعمل المحادثة. سألت: «%1». كان المساعد الحقيقي سيشرح الموضوع خطوة بخطوة ويعطي مثالاً "
                              "ويقترح ما يمكن قراءته بعد ذلك. جرّب سؤالاً آخر أو اضغط علامة الإيقاف أثناء الكتابة.")
            .arg(q);
    case Language::Turkish:
        if (isIntroduction)
            return QStringLiteral("Merhaba! Ben Tolvik, akıllı asistanınız. Soruları yanıtlayabilir, fikirleri açıklayabilir, "
                                  "metin yazabilir ve işlerinizi planlamanıza yardım edebilirim. Şu anda yerel bir yedek "
                                  "hizmetle konuşuyorsunuz; bu yüzden yanıtlarım gerçek bir modelden değil, örnek metinlerden "
                                  "oluşuyor. Yanıtın ekranda nasıl büyüdüğünü görmek için bir soru sorun.");
        return QStringLiteral("Sorunuz için teşekkürler. Bu yanıt gerçek bir dil modelinden değil, yerel yedek hizmetten "
                              "geliyor ve yalnızca sohbetin nasıl çalıştığını gösteriyor. Sorduğunuz: \"%1\". Gerçek bir "
                              "asistan şimdi konuyu adım adım açıklar, bir örnek verir ve okumanız için öneriler sunardı. "
                              "Başka bir soru deneyin ya da yazarken durdurma işaretine basın.")
            .arg(q);
    case Language::Twi:
        if (isIntroduction)
            return QStringLiteral("Akwaaba! Me din de Tolvik, wo boafoɔ a ɔwɔ nyansa. Mɛtumi abua wo nsɛmmisa na maboa wo wɔ "
                                  "wo adwuma mu. Seesei wo ne mfiri a ɛwɔ ha kasa, enti me mmuaeɛ yɛ nhwɛsoɔ kɛkɛ.");
        return QStringLiteral("Medaase wɔ wo asɛmmisa no ho. Saa mmuaeɛ yi fi mfiri a ɛwɔ ha, ɛnyɛ model ankasa. "
                              "Wobisaeɛ: \"%1\". Bisa asɛm foforɔ na hwɛ sɛdeɛ mmuaeɛ no nyini wɔ screen no so.")
            .arg(q);
    default:
        if (isIntroduction)
            return QStringLiteral("Hello! I am Tolvik, your smart assistant. I can answer questions, explain ideas, draft "
                                  "texts and help you plan your work. Right now you are talking to the local stand-in "
                                  "service, so my answers are examples rather than real model output. Ask me anything to "
                                  "see how an answer grows on the screen.");
        return QStringLiteral("Thank you for your question. This answer comes from the local stand-in service, not from a "
                              "real language model, so it only shows how the conversation works. You asked: \"%1\". A "
                              "real assistant would now explain the topic step by step, give an example, and suggest "
                              "what to read next. Try another question, press the stop mark while I am writing, or read "
                              "this answer aloud.")
            .arg(q);
    }
}

} // namespace

QString demoAnswer(const QString &question, bool isIntroduction)
{
    const QString text = demoAnswerText(question, isIntroduction);
    // Introductions go out without the Markdown sample. For other questions the language is worked
    // out again from the same text, so it agrees with the choice made in demoAnswerText().
    return isIntroduction ? text : text + demoMarkdown(languageOf(question));
}

QString demoDocumentAnswer(const QString &question)
{
    // The language follows an instruction phrase inside the prompt, not the letters of the
    // question: an Arabic question without this phrase is answered in English. If both phrases
    // occur, Arabic wins because it is tested first.
    const bool arabic = question.contains(QStringLiteral("أجب باللغة العربية"));
    const bool turkish = question.contains(QStringLiteral("türkçe cevap"));
    // This phrase is matched in English whatever the answer language, so it combines with either
    // flag above.
    if (question.contains(QLatin1String("Generate a question from the document"))) {
        if (arabic)
            return QStringLiteral("السؤال:\nما الغرض من هذه الوثيقة؟\n\nالإجابة:\n- تعريف القارئ بالموضوع\n- تلخيص النقاط "
                                  "الرئيسية\n\nالفقرة المرتبطة:\n(هذه وثيقة تجريبية من الخدمة المحلية البديلة.)");
        if (turkish)
            return QStringLiteral("Soru:\nBu belgenin amacı nedir?\n\nCevap:\n- Okuru konuyla tanıştırmak\n- Ana noktaları "
                                  "özetlemek\n\nİlgili paragraf:\n(Bu, yerel yedek hizmetin örnek belgesidir.)");
        return QStringLiteral("Question:\nWhat is the purpose of this document?\n\nAnswer:\n- To introduce the reader to "
                              "the topic\n- To summarise its main points\n\nRelated paragraph:\n(This is the sample "
                              "document of the local stand-in service.)");
    }
    if (arabic)
        return QStringLiteral("أنا المساعد الخاص، وأجيب من وثيقة واحدة فقط. هذه إجابة من الخدمة المحلية البديلة: "
                              "الوثيقة التجريبية تشرح كيف يعمل المساعد الخاص، ويمكنك طرح أي سؤال عنها.");
    if (turkish)
        return QStringLiteral("Ben özel asistanım ve yalnızca tek bir belgeden yanıt veririm. Bu yanıt yerel yedek "
                              "hizmetten geliyor: örnek belge, özel asistanın nasıl çalıştığını anlatıyor.");
    return QStringLiteral("I am the private assistant and I answer from one document only. This answer comes from the "
                          "local stand-in service: its sample document describes how the private assistant works, and "
                          "you can ask anything about it.");
}

QList<QString> words(const QString &text)
{
    QList<QString> pieces;
    // Empty parts are kept on purpose, as they stand for repeated spaces: "a  b" splits into "a",
    // "" and "b" and yields "a", " " and " b", which join back to the same text. Empty text yields
    // one empty piece, not an empty list, so callers that want no pieces must test for it
    // themselves.
    const QStringList parts = text.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < parts.size(); ++i)
        pieces.append(i == 0 ? parts.at(i) : QLatin1Char(' ') + parts.at(i));
    return pieces;
}

QList<QByteArray> cutBytes(const QByteArray &bytes, int size)
{
    QList<QByteArray> pieces;
    // size must be positive, because with 0 the position would never advance. mid() stops at the
    // end of the data, so 7 bytes cut by 3 give pieces of 3, 3 and 1; empty input gives no pieces.
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces.append(bytes.mid(at, size));
    return pieces;
}

} // namespace ChatAnswers
