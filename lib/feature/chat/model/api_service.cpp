/*
 * Asks the configured chat service for answers, either streamed piece by piece for the
 * conversation or as one whole reply. Both ways take the failure texts, the server, the model and
 * the key from the scope, check that the address may be reached, and then send. Failures on the
 * way are turned into TextError with the help of the failure table. Naming a text's language
 * builds on the whole reply: the first words are put into a question, sent as a history of one
 * entry, and the reply is searched for known codes and names.
 */
#include "api_service.h"

#include "failure_table.h"
#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "feature/chat/model/service_request.h"
#include "feature/settings/model/effective_service.h"
#include "openai/limited_reply.h"
#include "openai/openai_chat.h"
#include "openai/openai_exceptions.h"
#include "openai/request_limits.h"
#include "openai/service_request_builder.h"
#include "openai/ordered_json.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoroNetworkReply>

namespace {

QList<QByteArray> historyJson(const QList<HistoryEntry> &history)
{
    QList<QByteArray> list;
    list.reserve(history.size());
    for (const HistoryEntry &entry : history)
        list.append(OrderedJson::object({{"role", OrderedJson::string(entry.role)},
                                         {"content", OrderedJson::string(entry.content)}}));
    return list;
}

OpenAIChatMessageRole roleOf(const QString &role)
{
    // Any role other than these two, an empty one included, goes out as a user message.
    if (role == QLatin1String("assistant"))
        return OpenAIChatMessageRole::assistant;
    if (role == QLatin1String("system"))
        return OpenAIChatMessageRole::system;
    return OpenAIChatMessageRole::user;
}

} // namespace

ApiService::ApiService(AppScope &scope) : m_scope(&scope) {}

AsyncStream<OpenAIStreamChatCompletionModel> ApiService::sendMessage(CancelTokenPtr cancelToken, QList<HistoryEntry> history)
{
    using Stream = AsyncStream<OpenAIStreamChatCompletionModel>;
    // Captures copies and not the service itself, so the stream does not depend on the ApiService
    // that made it. The scope is a guarded pointer and is tested when the body runs.
    return Stream([scope = m_scope, cancelToken, history](Stream::Sink sink) {
        if (!scope) {
            sink->addError(std::make_exception_ptr(TextError(QStringLiteral("the chat has no scope"))));
            return;
        }
        // Copied into the error handler below, so a late failure can still be worded after the
        // scope is gone.
        const FailureTable table(scope->langKey());
        const EffectiveService service = EffectiveService::of(*scope);
        OpenAIChat chat(scope->network(), service.server, service.chatModel, service.apiKey);
        if (!mayReach(*scope, chat.completionsUrl())) {
            sink->addError(std::make_exception_ptr(TextError(table.noInternetConnection)));
            return;
        }
        try {
            QList<OpenAIChatCompletionChoiceMessageModel> messages;
            messages.reserve(history.size());
            for (const HistoryEntry &entry : history)
                messages.append({roleOf(entry.role), entry.content});
            // Shared with the cancel handler, which needs the subscription after this function has
            // returned.
            auto forwarding = std::make_shared<StreamSubscription>();
            // Set by the first chunk and read by the error handler, so the table can tell a
            // failure before any answer from one in the middle of it.
            auto began = std::make_shared<bool>(false);
            *forwarding = chat.createStream(messages, cancelToken).listen({
                [sink, began](const OpenAIStreamChatCompletionModel &chunk) {
                    *began = true;
                    sink->add(chunk);
                },
                [sink, table, began](std::exception_ptr error) {
                    sink->addError(std::make_exception_ptr(TextError(table.told(error, "chat request failed:", *began))));
                },
                // Ended by the body itself, not by a cancel: the listener closes the answer.
                [sink, cancelToken] {
                    // The token is read without a null check, so callers must pass one here,
                    // unlike in sendMessageLang.
                    if (!cancelToken->isCancelled())
                        sink->close();
                },
            });
            // Passes a cancel by the outer listener on to the inner stream.
            sink->onCancel([forwarding] { forwarding->cancel(); });
        } catch (const std::exception &e) {
            // Catches what is thrown while the request is being set up; failures during the
            // transfer arrive through the error handler above.
            sink->addError(std::make_exception_ptr(TextError(table.told(e, "chat request failed:"))));
        }
    });
}

QByteArray ApiService::langRequestBody(const QString &model, const QList<HistoryEntry> &history)
{
    // Of five entries, mid(2) keeps the last three; a history of two is sent whole.
    const QList<HistoryEntry> sent = history.size() >= 3 ? history.mid(history.size() - 3) : history;
    return OrderedJson::object({{"model", OrderedJson::string(model)},
                                {"max_tokens", OrderedJson::number(3000)},
                                {"messages", OrderedJson::array(historyJson(sent))}});
}

QByteArray ApiService::chatBootBody(const QString &chatbotId, const QList<HistoryEntry> &history)
{
    return OrderedJson::object({{"chatId", OrderedJson::string(chatbotId)},
                                {"messages", OrderedJson::array(historyJson(history))},
                                {"stream", OrderedJson::boolean(true)}});
}

QCoro::Task<QString> ApiService::sendMessageLang(CancelTokenPtr cancelToken, QList<HistoryEntry> history)
{
    const QPointer<AppScope> scope = m_scope;
    if (!scope)
        throw TextError(QStringLiteral("the chat has no scope"));
    // Callers may leave the token out; the wait below then gets a fresh one that nobody cancels.
    if (!cancelToken)
        cancelToken = makeCancelToken();
    const FailureTable table(scope->langKey());
    const EffectiveService service = EffectiveService::of(*scope);
    // A question that cannot be answered without a key is not asked.
    if (service.wantsSetup(scope->settings())) {
        qDebug().noquote() << "language request not sent: the chat service has no key yet";
        throw TextError(table.somethingWentWrong);
    }
    const OpenAIChat chat(scope->network(), service.server, service.chatModel, service.apiKey);
    const QUrl url = chat.completionsUrl();
    QNetworkRequest request;
    try {
        // An unusable address throws here, before anything is sent, and leaves as a localized
        // text.
        request = serviceRequest(url, service.apiKey, "the chat service address is not an http(s) address");
    } catch (const std::exception &failure) {
        throw TextError(table.told(failure, "language request failed:"));
    }
    if (!mayReach(*scope, url))
        throw TextError(table.noInternetConnection);

    // Stays null while all goes well. The handlers below fill it, and the error is thrown once,
    // after them.
    QString told;
    QJsonObject data;
    try {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // The last use of the scope: it may be gone after the wait, so the code below works with
        // locals only.
        QNetworkReply *sent = scope->network().post(request, langRequestBody(service.chatModel, history));
        const RequestLimits &limits = RequestLimits::current();
        const ServiceReply reply = co_await awaitServiceReply(
            sent, cancelToken, {limits.replyWithinMs, limits.languageAnswerBytes, QStringLiteral("language answer")});
        // Checked before parsing, because the body of an error answer can be a JSON object too and
        // would pass the next test.
        throwIfErrorStatus(reply);
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        if (!document.isObject())
            throw TextError(QStringLiteral("the language answer is not JSON"));
        data = document.object();
    } catch (const TextError &failure) {
        // The internal wording, such as the one for a non-JSON answer, goes to the log; the caller
        // gets the general text.
        qDebug().noquote() << "language request failed:" << failure.text();
        told = table.somethingWentWrong;
    } catch (const std::exception &failure) {
        told = table.told(failure, "language request failed:");
    }
    if (!told.isNull())
        throw TextError(told);
    // A missing key, a wrong type or an empty choices array yields an undefined or empty value at
    // each step, so a malformed answer falls through to the isString test without extra checks.
    const QJsonValue content = data.value(QLatin1String("choices")).toArray().at(0).toObject()
                                   .value(QLatin1String("message")).toObject().value(QLatin1String("content"));
    if (content.isString())
        co_return content.toString();
    qDebug().noquote() << "language request failed: the language answer has no content";
    throw TextError(table.somethingWentWrong);
}

QString ApiService::langCodeQuestion(const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '));
    // One word fewer than the text has, and at most four: six words give the first four, three
    // words give the first two.
    const qsizetype taken = std::min<qsizetype>(words.size() - 1, 4);
    const QString sample = words.mid(0, std::max<qsizetype>(taken, 0)).join(QLatin1Char(' '));
    return QStringLiteral("what is the language code for the following text in one word and put the name between && : \"")
        + sample + QLatin1Char('"');
}

LangChat ApiService::langCodeFromReply(const QString &reply)
{
    const QString lower = reply.toLower();
    const auto names = [&lower](const char *code, const char *name) {
        // The codes are passed with a blank on both sides, so "en" inside "french" does not count.
        // A reply of "&& fr &&" matches by its code, "It is French." by its name.
        return lower.contains(QLatin1String(code)) || lower.contains(QLatin1String(name));
    };
    // The first match wins, so a reply naming both Arabic and French counts as Arabic.
    if (names(" ar ", "arabic"))
        return LangChat::ar;
    if (names(" en ", "english"))
        return LangChat::en;
    if (names(" fr ", "french"))
        return LangChat::fr;
    if (names(" tr ", "turkish"))
        return LangChat::tr;
    if (names(" ru ", "russian"))
        return LangChat::ru;
    if (names(" tw ", "akan"))
        return LangChat::tw;
    if (names(" es ", "spanish"))
        return LangChat::es;
    return LangChat::en;
}

QCoro::Task<LangChat> ApiService::getLangCode(CancelTokenPtr cancelToken, QString text)
{
    QList<HistoryEntry> question;
    // The question travels alone, without the conversation around it.
    question.append(HistoryEntry{QStringLiteral("user"), langCodeQuestion(text)});
    // A failed request leaves here as an exception; the fallback to English applies only to a
    // reply that did arrive.
    const QString reply = co_await sendMessageLang(std::move(cancelToken), std::move(question));
    co_return langCodeFromReply(reply);
}
