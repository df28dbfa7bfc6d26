#pragma once
#include <QtGlobal>

// How long every request may take and how much its reply may hold. All limits live here, so a
// stalled or flooding server can never hold a window or the memory; tests shorten them.
struct RequestLimits {
    // A plain request: the whole reply must have arrived within this time.
    int replyWithinMs = 30'000;
    // A request that uploads a recording or waits for speech synthesis.
    int slowReplyWithinMs = 120'000;
    // A streamed answer: the longest silence between two pieces of the body.
    int streamSilenceMs = 45'000;

    qsizetype streamLineBytes = 1 << 20;       // one line of a streamed answer (or a held-back error body)
    qsizetype documentAnswerBytes = 256 << 10; // the document bot's whole answer (plain text, no lines to cap)
    qsizetype libraryDocumentBytes = 8 << 20;  // a library document from the content server
    qsizetype transcriptionBytes = 1 << 20;    // the transcription answer
    qsizetype languageAnswerBytes = 1 << 20;   // a translation / language detection or language-naming answer
    qsizetype speechAnswerBytes = 64 << 10;    // the speech service's answer holding the file's address
    qsizetype speechAddressChars = 2048;       // the address of the spoken file itself

    static const RequestLimits &current();
    static void set(const RequestLimits &limits);
};

// Shortens the limits for one test and restores them after.
class ScopedRequestLimits {
public:
    explicit ScopedRequestLimits(const RequestLimits &limits) : m_saved(RequestLimits::current()) { RequestLimits::set(limits); }
    ~ScopedRequestLimits() { RequestLimits::set(m_saved); }
    ScopedRequestLimits(const ScopedRequestLimits &) = delete;
    ScopedRequestLimits &operator=(const ScopedRequestLimits &) = delete;

private:
    RequestLimits m_saved;
};
