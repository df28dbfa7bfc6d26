/*
 * Streams the document bot's answer as text, decoding the bytes while they arrive. The sending
 * function checks the scope, the address and the network, posts the request and hands the reply to
 * a transfer object that works through callbacks from then on. Received bytes gather in a buffer;
 * whole characters go to the sink and an unfinished one waits for the next block. A failure and a
 * normal end both call endHere before the sink hears of them.
 */
#include "api_service.h"

#include "failure_table.h"
#include "app_scope.h"
#include "core/text_error.h"
#include "feature/chat/model/service_request.h"
#include "openai/openai_stream_parser.h"
#include "openai/request_limits.h"
#include "openai/service_request_builder.h"
#include "openai/streamed_reply.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// How many leading bytes of the buffer end on a whole UTF-8 character.
qsizetype wholeCharacters(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    // A UTF-8 character has at most four bytes, so an unfinished one shows at most three. For "A"
    // followed by E2 82, the lead E2 is found at back 2 and announces three bytes, so the result
    // is 1 and two bytes wait.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const auto c = static_cast<unsigned char>(bytes.at(size - back));
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        // ASCII and bytes that cannot lead a character count as length 1, so they are passed on
        // and not held back.
        const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? size - back : size;
    }
    // Reached with an empty buffer or when the last three bytes are all continuation bytes.
    // Nothing is held back then; received() checks whether the bytes are valid.
    return size;
}

// Reads the document bot's answer as text pieces.
class ChatBootTransfer : public StreamedReply {
public:
    ChatBootTransfer(QNetworkReply *reply, CancelTokenPtr token, AsyncStream<QString>::Sink sink, FailureTable texts)
        : StreamedReply(reply, std::move(token), RequestLimits::current().documentAnswerBytes), m_sink(std::move(sink)),
          m_texts(std::move(texts))
    {
        // The sink may outlive the transfer, so the handler holds a guarded pointer.
        m_sink->onCancel([self = QPointer<ChatBootTransfer>(this)] {
            if (self)
                self->stop();
        });
    }

private:
    void began(int status) override
    {
        // Only logged here; the listener learns of an error status through answeredWithError,
        // which has the body.
        if (status < 200 || status >= 300)
            qDebug().noquote() << "document bot answered with status" << status;
    }

    void received(const QByteArray &bytes) override
    {
        // Counts the whole answer, since m_pending is emptied as text goes out. An answer of
        // exactly the cap still passes.
        m_received += bytes.size();
        const qsizetype cap = RequestLimits::current().documentAnswerBytes;
        if (m_received > cap) {
            qWarning().noquote() << "document bot answer dropped: larger than the cap of" << cap << "bytes";
            fail(std::make_exception_ptr(std::runtime_error("the document bot's answer is larger than its cap")));
            return;
        }
        m_pending += bytes;
        const qsizetype whole = wholeCharacters(m_pending);
        // The buffer holds just the beginning of a character; wait for more.
        if (whole == 0)
            return;
        const QByteArray piece = m_pending.left(whole);
        m_pending.remove(0, whole);
        const qsizetype valid = validUtf8Prefix(piece);
        // The text before bad bytes is still part of the answer.
        if (valid > 0)
            m_sink->add(QString::fromUtf8(piece.left(valid)));
        // The listener may have stopped the transfer while taking the text above, and an ended
        // transfer must not report a failure as well.
        if (valid < piece.size() && !hasEnded())
            fail(std::make_exception_ptr(std::runtime_error("the document bot's answer is not UTF-8")));
    }

    void transferFailed(QNetworkReply::NetworkError error) override
    {
        // Qt reports an expired transfer timeout as a cancelled operation, hence the wording of
        // the log line.
        if (error == QNetworkReply::OperationCanceledError)
            qWarning().noquote() << "document bot answer dropped: silent for longer than"
                                 << reply()->request().transferTimeout() << "ms";
        // Having no connection is a fitting explanation only while nothing has been answered; a
        // break later on is passed on with the reply's own error text.
        if (!hasBegun() && FailureTable::nothingAnswered(error))
            fail(std::make_exception_ptr(TextError(m_texts.noInternetConnection)));
        else
            fail(std::make_exception_ptr(std::runtime_error(reply()->errorString().toStdString())));
    }

    void answeredWithError(int status, const QByteArray &body, const QString &reasonPhrase) override
    {
        fail(std::make_exception_ptr(TextError(m_texts.toldForAnswer(status, body, reasonPhrase))));
    }

    void bodyEnded() override
    {
        // Leftover bytes mean the answer was cut within a character, so it ends as a failure and
        // not as complete. The text before them has already been delivered.
        if (!m_pending.isEmpty()) {
            fail(std::make_exception_ptr(std::runtime_error("the document bot's answer ends inside a character")));
            return;
        }
        endHere();
        m_sink->close();
    }

    void fail(std::exception_ptr error)
    {
        // Ended first, so a listener that reacts to the error by cancelling meets a transfer that
        // is already over.
        endHere();
        m_sink->addError(error);
    }

    AsyncStream<QString>::Sink m_sink;
    FailureTable m_texts;
    // Holds at most three bytes between blocks: the start of a character still to be completed.
    QByteArray m_pending;
    qsizetype m_received = 0;
};

} // namespace

AsyncStream<QString> ApiService::sendMessageChatBoot(CancelTokenPtr cancelToken, QList<HistoryEntry> history)
{
    using Stream = AsyncStream<QString>;
    return Stream([scope = m_scope, cancelToken, history](Stream::Sink sink) {
        if (!scope) {
            sink->addError(std::make_exception_ptr(TextError(QStringLiteral("the chat has no scope"))));
            return;
        }
        const FailureTable texts(scope->langKey());
        // A reference into the scope, used only until this function returns; the transfer gets
        // nothing that points to it.
        const AppSettings &settings = scope->settings();
        const QUrl url = serviceUrl(settings.chatbaseBaseUrl, QStringLiteral("/api/v1/chat"));
        QNetworkRequest request;
        try {
            request = serviceRequest(url, settings.chatbaseApiKey, "its address is not an http(s) address");
        } catch (const std::exception &failure) {
            sink->addError(std::make_exception_ptr(TextError(texts.told(failure, "document bot request failed:"))));
            return;
        }
        if (!mayReach(*scope, url)) {
            sink->addError(std::make_exception_ptr(TextError(texts.noInternetConnection)));
            return;
        }
        QNetworkReply *reply = StreamedReply::post(scope->network(), request, chatBootBody(settings.chatbaseChatbotId, history));
        // No pointer is kept here, so the transfer has to look after its own lifetime. A missing
        // token is replaced, so the transfer gets one either way.
        new ChatBootTransfer(reply, cancelToken ? cancelToken : makeCancelToken(), std::move(sink), texts);
    });
}
