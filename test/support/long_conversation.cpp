/*
 * Builds a conversation of a chosen length from a few canned texts, picked by position alone with
 * nothing random. The loop turns each message position into an exchange number, and that number
 * decides the language and which question and answer are used. The shown and sent lists grow side
 * by side, but the sent one starts with the system instruction, so a message sits one place later
 * there than in the shown list.
 */
#include "long_conversation.h"

namespace {

// English questions repeat every four exchanges while answers repeat every five, so the two match
// in exchanges 0 to 3 and then drift: exchange 5 asks about the mortgage account and gets the
// Python answer.
QString question(int exchange, bool arabic)
{
    if (arabic)
        return exchange % 2 ? QStringLiteral("ما الفرق بين الطاقة الشمسية وطاقة الرياح في المدن الساحلية؟")
                            : QStringLiteral("اشرح لي باختصار كيف تعمل شبكات الكهرباء الذكية، مع مثال من الحياة اليومية.");
    switch (exchange % 4) {
    case 0: return QStringLiteral("How do I reverse a list in Python?");
    case 1: return QStringLiteral("Can you explain what a mortgage offset account is, and when it is worth having one "
                                  "instead of simply paying extra into the loan each month?");
    case 2: return QStringLiteral("Thanks!");
    default:
        return QStringLiteral("I have a table of sales by region and month.\nSome months are missing.\n"
                              "What is the best way to fill the gaps before I plot it?");
    }
}

// A blank line follows each fourth sentence, so three sentences stay one paragraph and a multiple
// of four ends in a blank line.
QString prose(int sentences)
{
    static const QString sentence = QStringLiteral(
        "The short answer is that it depends on how long you keep the money there and on the rate you pay, "
        "so it is worth working through one example with your own figures. ");
    QString out;
    for (int i = 0; i < sentences; ++i) {
        out += sentence;
        if (i % 4 == 3)
            out += QStringLiteral("\n\n");
    }
    return out;
}

QString answer(int exchange, bool arabic)
{
    if (arabic)
        return QStringLiteral("## الفكرة الأساسية\n\nتعتمد الشبكة الذكية على **قياس** الاستهلاك لحظة بلحظة، ثم توزيع "
                              "الطاقة حيث تشتد الحاجة إليها.\n\n- العدادات الذكية ترسل القراءات كل بضع دقائق.\n"
                              "- المحطات تعدل إنتاجها وفق الطلب.\n- المنازل تستطيع بيع الفائض.\n\n"
                              "وفي الحياة اليومية يعني ذلك فواتير أدق وانقطاعات أقل.");
    switch (exchange % 5) {
    case 0:
        return QStringLiteral("Use slicing or the built-in method:\n\n```python\nitems = [1, 2, 3]\n"
                              "items.reverse()        # in place\nbackwards = items[::-1]  # a new list\n```\n\n"
                              "`reverse()` changes the list itself; the slice leaves it as it was.");
    case 1: return prose(3);
    case 2: return QStringLiteral("You're welcome! Ask me anything else.");
    case 3:
        return QStringLiteral("### Filling the gaps\n\n1. **Reindex** on every month so the gaps show as empty cells.\n"
                              "2. Fill them by *interpolation* when the series is smooth.\n"
                              "3. Otherwise carry the last value forward and mark it.\n\n"
                              "| Month | Sales | Filled |\n|:--|--:|:-:|\n| Jan | 120 | no |\n| Feb | 131 | yes |\n"
                              "| Mar | 128 | no |\n\nPlot the filled points in a lighter colour.");
    default: return prose(11);
    }
}

} // namespace

StoredConversation longConversation(int count, HistoryAssistant assistant)
{
    StoredConversation out;
    out.assistant = assistant;
    out.language = QStringLiteral("en");
    // The title is the first question's text, even when the count is too small for that question
    // to be in the lists.
    out.title = question(0, false);
    out.sent.append({QStringLiteral("system"), QStringLiteral("You are a helpful assistant.")});
    // Role 1 is the assistant and 0 the user, as in the loop below. The greeting is added whatever
    // the count, so 0 and 1 both give just this message.
    out.shown.append({1, QStringLiteral("Hello! How can I help you today?"), {}, {}});
    out.sent.append({QStringLiteral("assistant"), out.shown.first().content});
    for (int i = 1; i < count; ++i) {
        // Messages 1 and 2 form exchange 0, messages 3 and 4 exchange 1. The first Arabic exchange
        // is number 4, messages 9 and 10.
        const int exchange = (i - 1) / 2;
        const bool arabic = exchange % 5 == 4;
        // Questions fall on odd positions, so an even count ends on a question still without its
        // answer: a count of 4 stops at message 3.
        const bool isQuestion = i % 2 == 1;
        const QString text = isQuestion ? question(exchange, arabic) : answer(exchange, arabic);
        out.shown.append({isQuestion ? 0 : 1, text, {}, {}});
        out.sent.append({isQuestion ? QStringLiteral("user") : QStringLiteral("assistant"), text});
    }
    return out;
}
