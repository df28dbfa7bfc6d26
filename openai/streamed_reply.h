#pragma once
#include "cancel_token.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>

// The one reader of a streamed answer, for the chat stream and the document bot alike. It follows the
// reply as it comes; an answer with an error status has one body, what the server said, kept whole
// up to `errorBodyCap` and never read as the answer; a cancel of the token ends it without a word.
// What a good answer's bytes mean is the subclass's. A child of its reply, so it goes when the reply goes.
class StreamedReply : public QObject {
public:
    // POSTs the JSON body for a streamed answer: the silence limit stands between two pieces of it.
    static QNetworkReply *post(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &body);

    // Ends the answer without a word. The listener may be running this very call, so it is released
    // with the reader, not here.
    void stop();

protected:
    StreamedReply(QNetworkReply *reply, CancelTokenPtr token, qsizetype errorBodyCap);

    // The answer's status has come (once).
    virtual void began(int status) { Q_UNUSED(status); }
    // Bytes of an answer with a success status, as they come.
    virtual void received(const QByteArray &bytes) = 0;
    // The transfer failed below HTTP. Our own stops never get here, so a cancelled operation is the
    // silence limit.
    virtual void transferFailed(QNetworkReply::NetworkError error) = 0;
    // The answer came with an error status and this body.
    virtual void answeredWithError(int status, const QByteArray &body, const QString &reasonPhrase) = 0;
    // A good answer's body has ended.
    virtual void bodyEnded() = 0;

    bool hasBegun() const { return m_begun; }
    bool hasEnded() const { return m_ended; }
    QNetworkReply *reply() const { return m_reply; }
    // Ends the answer and lets go of the reply; the subclass tells its listener after.
    void endHere();

private:
    void begin();
    void read();
    void finish();

    QNetworkReply *m_reply;
    CancelTokenPtr m_token;
    qsizetype m_errorBodyCap;
    QByteArray m_errorBody;
    int m_errorStatus = 0;
    bool m_begun = false;
    bool m_ended = false;
};
