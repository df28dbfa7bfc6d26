#pragma once
#include <QByteArray>
#include <optional>

// The error answers of real servers, for the fault "server-error:NAME" on any path:
//   openai-context      400, OpenAI's context_length_exceeded
//   openai-quota        429, OpenAI's insufficient_quota (the account has nothing left to spend)
//   openai-rate         429, OpenAI's rate_limit_exceeded
//   openai-server       500, OpenAI's server_error
//   openrouter-credits  402, OpenRouter's out of credits, code as a number and metadata
//   ollama-native       404, Ollama's {"error": "..."} for a model that was never pulled
//   ollama-openai       404, the same through Ollama's OpenAI layer
//   vllm                400, vLLM's {"object": "error", ...}
//   llamacpp-loading    503, llama.cpp's server while it loads its model
//   proxy-html          502, an HTML page from a proxy in front of the server
//   long                500, a message far longer than a line, with markup and direction marks
struct ServerErrorProfile {
    int status;
    QByteArray contentType;
    QByteArray body;

    static std::optional<ServerErrorProfile> named(const QByteArray &name);
};
