// What each server puts on the wire, as their own code and docs show it:
//   openai          role chunk (content "", refusal null), text chunks, an empty delta with "stop",
//                   a usage chunk with "choices": [] (stream_options.include_usage), [DONE]
//   openai-filter   the same, cut with "content_filter" after the first words
//   openai-tools    a tool-call delta without content before the text
//   llamacpp        role chunk with content null, text chunks, an empty delta with "stop" and usage, [DONE]
//   llamacpp-error  data: {"error": {"code", "message", "type"}} after the first words (HTTP 200)
//   llamacpp-error-line  the older server's line: error: {"code", "message", "type"}
//   vllm            role chunk (content ""), text; at the length limit the last words come on the
//                   chunk with "length"; a usage chunk with "choices": []; [DONE]
//   vllm-error      data: {"object": "error", "message", "type", "param", "code"} (older releases)
//   ollama-old      role "assistant" in every chunk; the finishing chunk has content ""; [DONE]
//   ollama-new      role and the first word in one delta, then text only; [DONE]
//   openrouter      ": OPENROUTER PROCESSING" comments, "provider", finish reason on the last text
//                   chunk, a usage chunk with "choices": [], [DONE]
//   openrouter-error  a mid-stream error: top-level "error" and a choice with finish_reason "error"
//   proxy-no-space  "data:" without its space, with event:, id: and retry: fields, "data:[DONE]"
//   proxy-finish-every  finish_reason "stop" on every chunk, the ones with text too
//   error-string    data: {"error": "<text>"} after the first words
// Reasoning models, the thinking before the answer:
//   llamacpp-reasoning  delta.reasoning_content chunks (content absent), then text (reasoning_format auto)
//   deepseek        role chunk with content null and reasoning_content "", then reasoning_content with
//                   content null, then content with reasoning_content null; usage on the last chunk
//   openrouter-reasoning  delta.reasoning with reasoning_details beside it and content "", then text
//   ollama-think    the thinking inside <think>…</think> at the start of the content, role in every
//                   chunk, the tags cut across chunks
//   think-open      a template that opened the block in the prompt: thinking, then "</think>" and the
//                   answer in the content (llama.cpp with reasoning_format none)
#include "server_streams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ServerStreams {

namespace {

using Pieces = QList<QByteArray>;

const QJsonValue null;

QJsonObject chunk(const Reply &reply, const QJsonArray &choices)
{
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("chatcmpl-standin")},
                       {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
                       {QStringLiteral("created"), reply.created},
                       {QStringLiteral("model"), reply.model},
                       {QStringLiteral("choices"), choices}};
}

QJsonArray choice(const QJsonObject &delta, const QJsonValue &finishReason)
{
    return QJsonArray{QJsonObject{{QStringLiteral("index"), 0}, {QStringLiteral("delta"), delta},
                                  {QStringLiteral("logprobs"), null}, {QStringLiteral("finish_reason"), finishReason}}};
}

QJsonObject text(const QString &word)
{
    return QJsonObject{{QStringLiteral("content"), word}};
}

QJsonObject withRole(const QJsonValue &content)
{
    return QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
}

QJsonObject usage(qsizetype words)
{
    return QJsonObject{{QStringLiteral("prompt_tokens"), 12}, {QStringLiteral("completion_tokens"), int(words)},
                       {QStringLiteral("total_tokens"), 12 + int(words)}};
}

QByteArray data(const QJsonObject &object, const char *prefix = "data: ")
{
    return prefix + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
}

QByteArray event(const Reply &reply, const QJsonObject &delta, const QJsonValue &finishReason)
{
    return data(chunk(reply, choice(delta, finishReason)));
}

QByteArray usageChunk(const Reply &reply, qsizetype words)
{
    QJsonObject last = chunk(reply, QJsonArray{});
    last.insert(QStringLiteral("usage"), usage(words));
    return data(last);
}

const QByteArray done = "data: [DONE]\n\n";

QJsonObject errorObject(const QString &message, const QJsonValue &code, const QString &type)
{
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}, {QStringLiteral("type"), type}};
}

// The first words, at least one, of an answer cut short.
QList<QString> firstWords(const QList<QString> &words)
{
    return words.mid(0, std::max<qsizetype>(1, words.size() / 2));
}

Pieces openai(const Reply &reply, const QList<QString> &words, const QString &finish)
{
    QJsonObject role = withRole(QStringLiteral(""));
    role.insert(QStringLiteral("refusal"), null);
    Pieces out{event(reply, role, null)};
    for (const QString &word : words)
        out << event(reply, text(word), null);
    out << event(reply, QJsonObject{}, finish) << usageChunk(reply, words.size()) << done;
    return out;
}

Pieces openaiTools(const Reply &reply, const QList<QString> &words)
{
    const QJsonObject call{{QStringLiteral("index"), 0}, {QStringLiteral("id"), QStringLiteral("call_standin")},
                           {QStringLiteral("type"), QStringLiteral("function")},
                           {QStringLiteral("function"), QJsonObject{{QStringLiteral("name"), QStringLiteral("lookup")},
                                                                    {QStringLiteral("arguments"), QStringLiteral("{}")}}}};
    Pieces out{event(reply, withRole(null), null)};
    out << event(reply, QJsonObject{{QStringLiteral("content"), null}, {QStringLiteral("tool_calls"), QJsonArray{call}}}, null);
    for (const QString &word : words)
        out << event(reply, text(word), null);
    out << event(reply, QJsonObject{}, QStringLiteral("stop")) << done;
    return out;
}

Pieces llamacpp(const Reply &reply, const QList<QString> &words)
{
    Pieces out{event(reply, withRole(null), null)};
    for (const QString &word : words)
        out << event(reply, text(word), null);
    QJsonObject last = chunk(reply, choice(QJsonObject{}, QStringLiteral("stop")));
    last.insert(QStringLiteral("usage"), usage(words.size()));
    last.insert(QStringLiteral("timings"), QJsonObject{{QStringLiteral("predicted_n"), int(words.size())}});
    out << data(last) << done;
    return out;
}

Pieces failingAfterFirstWords(const Reply &reply, const QList<QString> &words, const QByteArray &failure)
{
    Pieces out{event(reply, withRole(null), null)};
    for (const QString &word : firstWords(words))
        out << event(reply, text(word), null);
    out << failure;
    return out;
}

Pieces vllm(const Reply &reply, const QList<QString> &words)
{
    Pieces out{event(reply, withRole(QStringLiteral("")), null)};
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        out << event(reply, text(words[i]), null);
    out << event(reply, text(words.value(words.size() - 1)), QStringLiteral("length"))
        << usageChunk(reply, words.size()) << done;
    return out;
}

Pieces ollamaOld(const Reply &reply, const QList<QString> &words)
{
    Pieces out;
    for (const QString &word : words)
        out << event(reply, withRole(word), null);
    out << event(reply, withRole(QStringLiteral("")), QStringLiteral("stop")) << done;
    return out;
}

Pieces ollamaNew(const Reply &reply, const QList<QString> &words)
{
    Pieces out;
    for (qsizetype i = 0; i < words.size(); ++i)
        out << event(reply, i == 0 ? withRole(words[i]) : text(words[i]), null);
    out << event(reply, QJsonObject{}, QStringLiteral("stop")) << done;
    return out;
}

QByteArray openrouterChunk(const Reply &reply, const QJsonObject &delta, const QJsonValue &finishReason)
{
    QJsonObject c = chunk(reply, choice(delta, finishReason));
    c.insert(QStringLiteral("provider"), QStringLiteral("Google"));
    return data(c);
}

const QByteArray processing = ": OPENROUTER PROCESSING\n\n";

Pieces openrouter(const Reply &reply, const QList<QString> &words)
{
    Pieces out{processing, processing};
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool last = i + 1 == words.size();
        out << openrouterChunk(reply, i == 0 ? withRole(words[i]) : text(words[i]),
                               last ? QJsonValue(QStringLiteral("stop")) : null);
        if (i == 0)
            out << processing;
    }
    out << usageChunk(reply, words.size()) << done;
    return out;
}

Pieces openrouterError(const Reply &reply, const QList<QString> &words)
{
    Pieces out{processing};
    for (const QString &word : firstWords(words))
        out << openrouterChunk(reply, text(word), null);
    QJsonObject failure = chunk(reply, choice(text(QStringLiteral("")), QStringLiteral("error")));
    failure.insert(QStringLiteral("provider"), QStringLiteral("Google"));
    failure.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), QStringLiteral("server_error")},
                                                        {QStringLiteral("message"), QStringLiteral("Provider disconnected unexpectedly")}});
    out << data(failure) << done;
    return out;
}

Pieces proxyNoSpace(const Reply &reply, const QList<QString> &words)
{
    Pieces out{"retry: 3000\n\n"};
    int id = 0;
    const auto framed = [&](const QJsonObject &object) {
        return "event: message\nid: " + QByteArray::number(++id) + "\n" + data(object, "data:");
    };
    out << framed(chunk(reply, choice(withRole(QStringLiteral("")), null)));
    for (const QString &word : words)
        out << framed(chunk(reply, choice(text(word), null)));
    out << framed(chunk(reply, choice(QJsonObject{}, QStringLiteral("stop")))) << "data:[DONE]\n\n";
    return out;
}

Pieces proxyFinishEvery(const Reply &reply, const QList<QString> &words)
{
    Pieces out{event(reply, withRole(QStringLiteral("")), QStringLiteral("stop"))};
    for (const QString &word : words)
        out << event(reply, text(word), QStringLiteral("stop"));
    out << done;
    return out;
}

QList<QString> thoughtWords()
{
    QList<QString> pieces;
    const QStringList parts = thought().split(QLatin1Char(' '));
    for (qsizetype i = 0; i < parts.size(); ++i)
        pieces.append(i == 0 ? parts.at(i) : QLatin1Char(' ') + parts.at(i));
    return pieces;
}

QJsonObject field(const char *name, const QJsonValue &value)
{
    return QJsonObject{{QLatin1String(name), value}};
}

Pieces llamacppReasoning(const Reply &reply, const QList<QString> &words)
{
    Pieces out{event(reply, withRole(null), null)};
    for (const QString &word : thoughtWords())
        out << event(reply, field("reasoning_content", word), null);
    for (const QString &word : words)
        out << event(reply, text(word), null);
    out << event(reply, QJsonObject{}, QStringLiteral("stop")) << done;
    return out;
}

Pieces deepseek(const Reply &reply, const QList<QString> &words)
{
    QJsonObject role = withRole(null);
    role.insert(QStringLiteral("reasoning_content"), QStringLiteral(""));
    Pieces out{event(reply, role, null)};
    for (const QString &word : thoughtWords())
        out << event(reply, QJsonObject{{QStringLiteral("content"), null}, {QStringLiteral("reasoning_content"), word}}, null);
    for (const QString &word : words)
        out << event(reply, QJsonObject{{QStringLiteral("content"), word}, {QStringLiteral("reasoning_content"), null}}, null);
    QJsonObject last = chunk(reply, choice(QJsonObject{{QStringLiteral("content"), QStringLiteral("")},
                                                       {QStringLiteral("reasoning_content"), null}},
                                           QStringLiteral("stop")));
    last.insert(QStringLiteral("usage"), usage(words.size()));
    out << data(last) << done;
    return out;
}

Pieces openrouterReasoning(const Reply &reply, const QList<QString> &words)
{
    Pieces out{processing};
    for (const QString &word : thoughtWords()) {
        QJsonObject delta = withRole(QStringLiteral(""));
        delta.insert(QStringLiteral("reasoning"), word);
        delta.insert(QStringLiteral("reasoning_details"),
                     QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("reasoning.text")},
                                            {QStringLiteral("text"), word}, {QStringLiteral("format"), QStringLiteral("unknown")}}});
        out << openrouterChunk(reply, delta, null);
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool last = i + 1 == words.size();
        out << openrouterChunk(reply, withRole(words[i]), last ? QJsonValue(QStringLiteral("stop")) : null);
    }
    out << usageChunk(reply, words.size()) << done;
    return out;
}

Pieces ollamaThink(const Reply &reply, const QList<QString> &words)
{
    Pieces out{event(reply, withRole(QStringLiteral("<thi")), null), event(reply, withRole(QStringLiteral("nk>\n")), null)};
    for (const QString &word : thoughtWords())
        out << event(reply, withRole(word), null);
    out << event(reply, withRole(QStringLiteral("\n</th")), null) << event(reply, withRole(QStringLiteral("ink>\n\n")), null);
    for (const QString &word : words)
        out << event(reply, withRole(word), null);
    out << event(reply, withRole(QStringLiteral("")), QStringLiteral("stop")) << done;
    return out;
}

Pieces thinkOpen(const Reply &reply, const QList<QString> &words)
{
    Pieces out{event(reply, withRole(null), null)};
    for (const QString &word : thoughtWords())
        out << event(reply, text(word), null);
    out << event(reply, text(QStringLiteral("\n</think>\n\n")), null);
    for (const QString &word : words)
        out << event(reply, text(word), null);
    out << event(reply, QJsonObject{}, QStringLiteral("stop")) << done;
    return out;
}

} // namespace

QString thought()
{
    return QStringLiteral("The person counts to **four**, so the answer repeats the count.");
}

QStringList names()
{
    return {QStringLiteral("openai"), QStringLiteral("openai-filter"), QStringLiteral("openai-tools"),
            QStringLiteral("llamacpp"), QStringLiteral("llamacpp-error"), QStringLiteral("llamacpp-error-line"),
            QStringLiteral("vllm"), QStringLiteral("vllm-error"), QStringLiteral("ollama-old"),
            QStringLiteral("ollama-new"), QStringLiteral("openrouter"), QStringLiteral("openrouter-error"),
            QStringLiteral("proxy-no-space"), QStringLiteral("proxy-finish-every"), QStringLiteral("error-string"),
            QStringLiteral("llamacpp-reasoning"), QStringLiteral("deepseek"), QStringLiteral("openrouter-reasoning"),
            QStringLiteral("ollama-think"), QStringLiteral("think-open")};
}

QList<QByteArray> stream(const QString &name, const Reply &reply, const QList<QString> &words)
{
    const QString overloaded = QStringLiteral("the server is overloaded (stand-in error)");
    if (name == QLatin1String("openai"))
        return openai(reply, words, QStringLiteral("stop"));
    if (name == QLatin1String("openai-filter"))
        return openai(reply, firstWords(words), QStringLiteral("content_filter"));
    if (name == QLatin1String("openai-tools"))
        return openaiTools(reply, words);
    if (name == QLatin1String("llamacpp"))
        return llamacpp(reply, words);
    if (name == QLatin1String("llamacpp-error"))
        return failingAfterFirstWords(reply, words,
                                      data(QJsonObject{{QStringLiteral("error"), errorObject(overloaded, 500, QStringLiteral("server_error"))}}));
    if (name == QLatin1String("llamacpp-error-line"))
        return failingAfterFirstWords(reply, words, data(errorObject(overloaded, 500, QStringLiteral("server_error")), "error: "));
    if (name == QLatin1String("vllm"))
        return vllm(reply, words);
    if (name == QLatin1String("vllm-error")) {
        QJsonObject error = errorObject(overloaded, 400, QStringLiteral("BadRequestError"));
        error.insert(QStringLiteral("object"), QStringLiteral("error"));
        error.insert(QStringLiteral("param"), null);
        return failingAfterFirstWords(reply, words, data(error));
    }
    if (name == QLatin1String("ollama-old"))
        return ollamaOld(reply, words);
    if (name == QLatin1String("ollama-new"))
        return ollamaNew(reply, words);
    if (name == QLatin1String("openrouter"))
        return openrouter(reply, words);
    if (name == QLatin1String("openrouter-error"))
        return openrouterError(reply, words);
    if (name == QLatin1String("proxy-no-space"))
        return proxyNoSpace(reply, words);
    if (name == QLatin1String("proxy-finish-every"))
        return proxyFinishEvery(reply, words);
    if (name == QLatin1String("llamacpp-reasoning"))
        return llamacppReasoning(reply, words);
    if (name == QLatin1String("deepseek"))
        return deepseek(reply, words);
    if (name == QLatin1String("openrouter-reasoning"))
        return openrouterReasoning(reply, words);
    if (name == QLatin1String("ollama-think"))
        return ollamaThink(reply, words);
    if (name == QLatin1String("think-open"))
        return thinkOpen(reply, words);
    if (name == QLatin1String("error-string"))
        return failingAfterFirstWords(reply, words, data(QJsonObject{{QStringLiteral("error"), overloaded}}));
    return {};
}

} // namespace ServerStreams
