/*
 * Maps a fault name to a complete canned error answer: status, content type and body. The bodies
 * are fixed text except for the long one, which is put together on each call. They differ on
 * purpose in where the message sits, so a client's error parsing meets nested, flat, plain-string
 * and HTML forms.
 */
#include "server_error_profiles.h"

// Names match exactly, including case; an unknown one gives no value, which the caller must check
// before use.
std::optional<ServerErrorProfile> ServerErrorProfile::named(const QByteArray &name)
{
    const QByteArray json = "application/json";
    if (name == "openai-context")
        return ServerErrorProfile{400, json, R"({"error":{"message":"This model's maximum context length is 8192 tokens. However, your messages resulted in 9011 tokens. Please reduce the length of the messages.","type":"invalid_request_error","param":"messages","code":"context_length_exceeded"}})"};
    if (name == "openai-quota")
        return ServerErrorProfile{429, json, R"({"error":{"message":"You exceeded your current quota, please check your plan and billing details.","type":"insufficient_quota","param":null,"code":"insufficient_quota"}})"};
    if (name == "openai-rate")
        return ServerErrorProfile{429, json, R"({"error":{"message":"Rate limit reached for requests. Please try again in 20s.","type":"requests","param":null,"code":"rate_limit_exceeded"}})"};
    if (name == "openai-server")
        return ServerErrorProfile{500, json, R"({"error":{"message":"The server had an error while processing your request. Sorry about that!","type":"server_error","param":null,"code":null}})"};
    if (name == "openrouter-credits")
        return ServerErrorProfile{402, json, R"({"error":{"code":402,"message":"Insufficient credits. Add more credits to continue.","metadata":{"limit_source":"openrouter_credits"}}})"};
    // Here error is itself a string, so a reader that expects an object with a message finds none.
    if (name == "ollama-native")
        return ServerErrorProfile{404, json, R"({"error":"model 'llama3' not found, try pulling it first"})"};
    // The raw string keeps the backslashes, which JSON needs to escape the inner quotes.
    if (name == "ollama-openai")
        return ServerErrorProfile{404, json, R"({"error":{"message":"model \"llama3\" not found, try pulling it first","type":"api_error","param":null,"code":null}})"};
    if (name == "vllm")
        return ServerErrorProfile{400, json, R"({"object":"error","message":"This model's maximum context length is 4096 tokens. However, you requested 5000 tokens.","type":"BadRequestError","param":null,"code":400})"};
    if (name == "llamacpp-loading")
        return ServerErrorProfile{503, json, R"({"error":{"code":503,"message":"Loading model","type":"unavailable_error"}})"};
    if (name == "proxy-html")
        return ServerErrorProfile{502, "text/html", "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad Gateway</h1></center>\r\n<hr><center>proxy</center>\r\n</body>\r\n</html>\r\n"};
    if (name == "long") {
        // The space after \xAE ends the hex escape; without it the f of "failed" would be read as
        // another hex digit.
        QByteArray message = "<b>upstream</b> \xE2\x80\xAE failed:\n";
        // Forty rounds of 43 bytes add 1720 bytes to the message.
        for (int i = 0; i < 40; ++i)
            message += "the upstream model did not answer in time; ";
        // A raw line break is not allowed inside a JSON string, so it is turned into backslash and
        // n. The message holds no quotes or backslashes; adding some would call for escaping them
        // as well.
        return ServerErrorProfile{500, json, R"({"error":{"message":")" + message.replace("\n", "\\n") + R"(","type":"server_error"}})"};
    }
    return std::nullopt;
}
