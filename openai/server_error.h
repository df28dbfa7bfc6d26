#pragma once
#include <QByteArrayView>
#include <QString>

// What a server said when it answered with an error, whatever shape its body has:
//   {"error": {"message": …, "type": …, "code": …}}   OpenAI, OpenRouter, llama.cpp, Ollama's OpenAI layer
//   {"error": "…"}                                     Ollama's native answers
//   {"object": "error", "message": …, "code": 400}     vLLM
//   {"detail": "…"}                                    servers built on FastAPI
//   an HTML page (a proxy in front of the server)      its status line, "502 Bad Gateway"
//   any other text                                     the text itself
struct ServerError {
    static constexpr qsizetype maxLength = 300;

    QString message; // one line of plain text, at most maxLength characters, never empty
    QString code;    // error.code, or error.type when there is no code; empty when the body names none

    static ServerError read(int status, QByteArrayView body, const QString &reasonPhrase = {});
    // The words of a server made fit for one line: no controls, no direction marks, runs of white
    // space as one space, cut at maxLength.
    static QString plain(const QString &text);
    // "502 Bad Gateway"; the status alone when the reason is unknown.
    static QString statusLine(int status, const QString &reasonPhrase);
    // The account has nothing left to spend (OpenAI's 429 "insufficient_quota" and its billing codes).
    bool isQuotaExhausted() const;
};
