/*
 * Checks that a streamed chat reply, given as raw bytes, turns into the right sequence of events
 * however the bytes are cut into reads. A test body usually goes through one of the cutting
 * helpers into parseIn, which feeds a new parser read by read and then finishes it. The JSON of a
 * data event is decoded only afterwards, in describe, which turns events into short texts to
 * compare with the expected ones. The chunk decoder is also held against a reference decoder over
 * ordinary, odd and broken JSON.
 */
#include "fuzz/reference_chunk_decoder.h"
#include "openai/openai_exceptions.h"
#include "openai/openai_models.h"
#include "openai/openai_stream_parser.h"

#include <QRandomGenerator>
#include <QtTest>

using Kind = OpenAIStreamEvent::Kind;

namespace {

// The text is put into the JSON as it stands, so it must hold no quote or backslash that is not
// already escaped. The result has no line end: the caller adds the one it wants to test, or none.
QByteArray chunk(const QString &content)
{
    return "data: {\"id\":\"c1\",\"created\":1700000000,\"choices\":[{\"index\":0,\"delta\":{\"content\":\""
        + content.toUtf8() + "\"},\"finish_reason\":null}]}";
}

// Uses a new parser per call, so no state passes from one cut of a body to the next. Without a cap
// given, the largest possible size stands in for no limit.
std::vector<OpenAIStreamEvent> parseIn(const QList<QByteArray> &reads,
                                       qsizetype lineCap = std::numeric_limits<qsizetype>::max())
{
    OpenAIStreamParser parser(lineCap);
    std::vector<OpenAIStreamEvent> out;
    for (const QByteArray &read : reads)
        parser.feed(read, out);
    // Needed even when the reads are used up: a last line without a line end, such as chunk("c")
    // in the row on CR LF and lone CR, has nothing after it to complete it.
    parser.finish(out);
    return out;
}

QList<QByteArray> whole(const QByteArray &body)
{
    return {body};
}

// The hardest cut: every CR LF pair and every character of several bytes is split. An empty body
// gives no reads at all.
QList<QByteArray> byteByByte(const QByteArray &body)
{
    QList<QByteArray> reads;
    for (char c : body)
        reads.append(QByteArray(1, c));
    return reads;
}

// The seed fixes the cuts, so a failing seed gives the same reads again when the test is rerun.
QList<QByteArray> randomPieces(const QByteArray &body, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QByteArray> reads;
    for (qsizetype at = 0; at < body.size();) {
        // bounded(n) gives 0 to n - 1, so a piece has 1 to 64 bytes and never reaches past the
        // end. With 200 bytes left it is 1 to 64, with 10 left 1 to 10, and with 1 left exactly 1.
        // The leading 1 also keeps the loop moving.
        const qsizetype length = 1 + random.bounded(std::max<qsizetype>(1, std::min<qsizetype>(64, body.size() - at)));
        reads.append(body.mid(at, length));
        at += length;
    }
    return reads;
}

// The events as a stream delivers them: decoded, up to the first failure.
QStringList describe(const std::vector<OpenAIStreamEvent> &events)
{
    QStringList out;
    for (const OpenAIStreamEvent &event : events) {
        switch (event.kind) {
        case Kind::Data: {
            OpenAIStreamChatCompletionModel model;
            try {
                model = OpenAIStreamChatCompletionModel::fromJson(event.data);
            } catch (const OpenAIFormatException &) {
                // Gives the same text as a Malformed event, so the expected lists need not say
                // whether the parser or the decoder refused the line. Returning here leaves out
                // whatever follows.
                out << QStringLiteral("malformed");
                return out;
            }
            // value(0) gives a default choice when the list is empty, where at(0) would assert. A
            // chunk with only usage figures therefore reads as "chunk:-", the dash standing for
            // absent content; content that is present but empty gives "chunk:".
            const auto &choice = model.choices.value(0);
            out << QStringLiteral("chunk:") + choice.delta.content.value_or(QStringLiteral("-"))
                    + (choice.finishReason ? QStringLiteral("|") + *choice.finishReason : QString());
            break;
        }
        // Unlike the two failures below, this goes on with the loop, so events after a done line
        // still show up in the result.
        case Kind::Done: out << QStringLiteral("done"); break;
        case Kind::ApiError: out << QStringLiteral("error:") + event.message; return out;
        case Kind::Malformed: out << QStringLiteral("malformed"); return out;
        }
    }
    return out;
}

} // namespace

class TestOpenAIStreamParser : public QObject {
    Q_OBJECT
private slots:
    void bodiesGiveTheirEvents_data()
    {
        // Each row pairs a body with its described events. The same rows serve
        // theCutOfTheReadsDoesNotMatter, so a row added here is also tried at every cut.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("chunk, empty line, done")
            << chunk("Hi") + "\n\ndata: [DONE]\n\n" << QStringList{"chunk:Hi", "done"};
        // Three kinds of end in one body: CR LF twice, a lone CR, and no end at all after the last
        // chunk.
        QTest::newRow("CR LF and lone CR ends")
            << chunk("a") + "\r\n\r\n" + chunk("b") + "\r" + chunk("c") << QStringList{"chunk:a", "chunk:b", "chunk:c"};
        // A JSON body without a "data:" prefix makes sense only once its last brace is in, so its
        // six lines must come out as one error and not as six broken lines.
        QTest::newRow("error body spread over lines")
            << QByteArray("{\n  \"error\": {\n    \"message\": \"Incorrect API key provided\",\n    \"type\": \"invalid_request_error\"\n  }\n}\n")
            << QStringList{"error:Incorrect API key provided"};
        QTest::newRow("error body without a final line end")
            << QByteArray("{\"error\":\n{\"message\": \"quota\"}}") << QStringList{"error:quota"};
        QTest::newRow("done ends only its own line")
            << chunk("a") + "\ndata: [DONE]\n" + chunk("b") + "\n" << QStringList{"chunk:a", "done", "chunk:b"};
        QTest::newRow("finish reason")
            << QByteArray("data: {\"id\":\"x\",\"created\":1,\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n")
            << QStringList{"chunk:-|stop"};
        QTest::newRow("line that is neither data nor JSON")
            << ": keep-alive\n" + chunk("a") + "\n" << QStringList{"chunk:a"};
        QTest::newRow("JSON that is no error")
            << QByteArray("{\"status\": \"ok\"}\n") + chunk("a") + "\n" << QStringList{"chunk:a"};
        // U+2028 is a line separator in Unicode, but here only CR and LF end a line. Splitting on
        // it would cut the JSON string in two and make both halves malformed.
        QTest::newRow("U+2028 inside JSON is no line end")
            << chunk(QString::fromUtf8("a\u2028b")) + "\n" << QStringList{QString::fromUtf8("chunk:a\u2028b")};
        QTest::newRow("four-byte character")
            << chunk(QString::fromUtf8("\U0001F600 ok")) + "\n" << QStringList{QString::fromUtf8("chunk:\U0001F600 ok")};
        // The chunk "b" after the broken line is missing from the expected list because describe
        // stops at the first failure.
        QTest::newRow("data line that is no JSON")
            << chunk("a") + "\ndata: {\"choices\": [\n" + chunk("b") + "\n" << QStringList{"chunk:a", "malformed"};
        // C3 opens a two-byte character, but the "(" after it cannot continue one, so the line is
        // not valid UTF-8.
        QTest::newRow("bytes that are not UTF-8")
            << chunk("a") + "\n" + chunk("b").replace("\"b\"", "\"b\xC3(\"") + "\n" + chunk("c")
            << QStringList{"chunk:a", "malformed"};
        // E2 80 are the first two bytes of a three-byte character. More bytes could still complete
        // it, so the fault is certain only when the body ends.
        QTest::newRow("body ends inside a character")
            << chunk("a") + "\n" + QByteArray("\xE2\x80") << QStringList{"chunk:a", "malformed"};
        QTest::newRow("data error object")
            << QByteArray("data: {\"error\": {\"message\": \"overloaded\"}}\n\n") << QStringList{"error:overloaded"};
        // The shapes of real servers' lines.
        QTest::newRow("data: without its space") << chunk("a").replace("data: ", "data:") + "\ndata:[DONE]\n"
                                                 << QStringList{"chunk:a", "done"};
        QTest::newRow("comments and the other fields of an event")
            << ": ping\n\n: OPENROUTER PROCESSING\nretry: 3000\nevent: message\nid: 7\n" + chunk("a") + "\n\n"
            << QStringList{"chunk:a"};
        QTest::newRow("done with spaces around it") << QByteArray("data:  [DONE] \r\n") << QStringList{"done"};
        QTest::newRow("[DONE] inside the text is text") << chunk("see [DONE]") + "\n" << QStringList{"chunk:see [DONE]"};
        // The empty choices list is no failure: the chunk still counts as one and gives the dash
        // for its missing content.
        QTest::newRow("usage-only chunk")
            << QByteArray("data: {\"id\":\"x\",\"choices\":[],\"usage\":{\"prompt_tokens\":3}}\n") << QStringList{"chunk:-"};
        QTest::newRow("error as a text") << QByteArray("data: {\"error\":\"model not found\"}\n") << QStringList{"error:model not found"};
        QTest::newRow("object error, older vLLM")
            << QByteArray("data: {\"object\":\"error\",\"message\":\"max_tokens is too large\",\"type\":\"BadRequestError\",\"param\":null,\"code\":400}\n\n")
            << QStringList{"error:max_tokens is too large"};
        QTest::newRow("error: line of the older llama.cpp")
            << chunk("a") + "\n\nerror: {\"code\":500,\"message\":\"slot unavailable\",\"type\":\"server_error\"}\n\n"
            << QStringList{"chunk:a", "error:slot unavailable"};
        QTest::newRow("error: line holding only words") << QByteArray("error: out of memory\n") << QStringList{"error:out of memory"};
        // The error wins over the choice in the same object, so the line gives one error and no
        // empty chunk before it.
        QTest::newRow("mid-stream error beside a choice")
            << chunk("a") + "\ndata: {\"id\":\"x\",\"error\":{\"code\":\"server_error\",\"message\":\"Provider disconnected\"},"
                            "\"choices\":[{\"index\":0,\"delta\":{\"content\":\"\"},\"finish_reason\":\"error\"}]}\n"
            << QStringList{"chunk:a", "error:Provider disconnected"};
        // With no message to show, the JSON of the error object itself becomes the text.
        QTest::newRow("error without words keeps what it says")
            << QByteArray("data: {\"error\":{\"code\":503}}\n") << QStringList{"error:{\"code\":503}"};
        // A member named error counts only when it is not null. The word "error" as finish reason
        // is passed on like other reasons and does not turn the chunk into a failure.
        QTest::newRow("error null is no error")
            << QByteArray("data: {\"error\":null,\"choices\":[{\"index\":0,\"delta\":{\"content\":\"a\"},\"finish_reason\":\"error\"}]}\n")
            << QStringList{"chunk:a|error"};
    }
    void bodiesGiveTheirEvents()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        QCOMPARE(describe(parseIn(whole(body))), events);
    }

    // However the bytes are cut into reads, the events are the same.
    void theCutOfTheReadsDoesNotMatter_data() { bodiesGiveTheirEvents_data(); }
    void theCutOfTheReadsDoesNotMatter()
    {
        QFETCH(QByteArray, body);
        // The uncut body is the measure here; bodiesGiveTheirEvents checks that same result
        // against the written lists.
        const std::vector<OpenAIStreamEvent> expected = parseIn(whole(body));
        QCOMPARE(describe(parseIn(byteByByte(body))), describe(expected));
        // Compares the events themselves, which is stricter than the line above: describe leaves
        // out what comes after a failure and reduces a chunk to its text and finish reason.
        QVERIFY(parseIn(byteByByte(body)) == expected);
        for (quint32 seed = 1; seed <= 50; ++seed)
            QVERIFY2(parseIn(randomPieces(body, seed)) == expected, qPrintable(QStringLiteral("seed %1").arg(seed)));
        // Tries every cut into two reads that are both non-empty, so a break between CR and LF,
        // inside the "data:" prefix or within a character is certain to occur.
        for (qsizetype at = 1; at < body.size(); ++at)
            QVERIFY2(parseIn({body.left(at), body.mid(at)}) == expected, qPrintable(QStringLiteral("cut at %1").arg(at)));
    }

    // However the bytes are cut: a line or the held-back lines past the cap end the body as malformed.
    void linesPastTheirCap_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qsizetype>("cap");
        QTest::addColumn<QStringList>("events");
        // Chunks with one-letter texts all have the same size, so this line's size also works as
        // the cap for chunk("b").
        const QByteArray line = chunk(QStringLiteral("a"));
        // The line end does not count towards the cap: a line of exactly the cap's size passes,
        // while one more byte, the "x" in the next row, does not.
        QTest::newRow("a line at the cap") << line + "\n" + chunk("b") << line.size() << QStringList{"chunk:a", "chunk:b"};
        QTest::newRow("a line past the cap") << chunk("b") + "\n" + line + "x\n" << line.size() << QStringList{"chunk:b", "malformed"};
        QTest::newRow("an unended line past the cap") << line + "x" << line.size() << QStringList{"malformed"};
        // The body is a complete error object, yet no error text comes out, because the cap of 32
        // is passed before the object closes. The message line alone has 57 bytes.
        QTest::newRow("held-back lines past the cap")
            << QByteArray("{\n  \"error\": {\n    \"message\": \"" + QByteArray(40, 'm') + "\"\n  }\n}\n") << qsizetype(32)
            << QStringList{"malformed"};
    }
    void linesPastTheirCap()
    {
        QFETCH(QByteArray, body);
        QFETCH(qsizetype, cap);
        QFETCH(QStringList, events);
        QCOMPARE(describe(parseIn(whole(body), cap)), events);
        // Byte by byte, the parser meets the cap in the middle of a line rather than with the
        // whole line at hand; the outcome must be the same.
        QCOMPARE(describe(parseIn(byteByByte(body), cap)), events);
        for (quint32 seed = 1; seed <= 5; ++seed)
            QCOMPARE(describe(parseIn(randomPieces(body, seed), cap)), events);
    }

    // An endless line is given up once past the cap; what follows is not read.
    void anEndlessLineIsGivenUpAtItsCap()
    {
        // The cap is 1048576 bytes. With 6 bytes of prefix and pieces of 65536, the sixteenth
        // piece brings the line to 1048582, so the remaining 48 pieces reach a parser that has
        // already given up.
        OpenAIStreamParser parser(1 << 20);
        std::vector<OpenAIStreamEvent> out;
        const QByteArray piece(64 << 10, 'a');
        parser.feed("data: ", out);
        for (int i = 0; i < 64; ++i)
            parser.feed(piece, out);
        // A good line after the failure, and then finish, must add nothing: no chunk and no second
        // failure.
        parser.feed("\n" + chunk("late") + "\n", out);
        parser.finish(out);
        QCOMPARE(describe(out), QStringList{"malformed"});
        // Needed beside the check above, since describe stops at the first failure and would hide
        // further events.
        QCOMPARE(out.size(), size_t(1));
        QVERIFY(parser.hasFailed());
    }

    void crAndLfInSeparateReadsEndOneLine()
    {
        // The LF that opens the second read belongs to the CR before it, and so does the one that
        // opens the third. The CR and LF that remain end one empty line, which gives no event.
        const QList<QByteArray> reads{chunk("a") + "\r", "\n" + chunk("b") + "\r", "\n\r", "\n"};
        QCOMPARE(describe(parseIn(reads)), (QStringList{"chunk:a", "chunk:b"}));
    }

    void aFourByteCharacterSplitThreeWays()
    {
        const QByteArray body = chunk(QString::fromUtf8("x\U0001F600y")) + "\n";
        // F0 is the first of the character's four bytes, F0 9F 98 80. The reads below end after
        // F0, after 9F and after 98, so the parser must carry an unfinished character over three
        // reads.
        const qsizetype at = body.indexOf("\xF0");
        QVERIFY(at > 0);
        const QList<QByteArray> reads{body.left(at + 1), body.mid(at + 1, 1), body.mid(at + 2, 1), body.mid(at + 3)};
        QCOMPARE(describe(parseIn(reads)), QStringList{QString::fromUtf8("chunk:x\U0001F600y")});
    }

    void chunkModelsReadTheirFields()
    {
        const QByteArray json =
            "{\"id\":\"chatcmpl-1\",\"created\":1700000000,\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\"},\"finish_reason\":null},{\"index\":1,\"delta\":{\"content\":\"x\"},\"finish_reason\":\"length\"}]}";
        const OpenAIStreamChatCompletionModel model = OpenAIStreamChatCompletionModel::fromJson(json);
        QCOMPARE(model.id, QStringLiteral("chatcmpl-1"));
        // The JSON gives whole seconds and the model holds a point in time. The cast comes before
        // the multiplication because the product does not fit into 32 bits.
        QCOMPARE(model.created.toMSecsSinceEpoch(), qint64(1700000000) * 1000);
        QCOMPARE(model.choices.size(), 2);
        QCOMPARE(model.choices.at(0).delta.role, std::optional<QString>(QStringLiteral("assistant")));
        // Absent content must stay distinct from empty content, and a finish_reason of null must
        // read as no reason at all.
        QCOMPARE(model.choices.at(0).delta.content, std::nullopt);
        QCOMPARE(model.choices.at(0).finishReason, std::nullopt);
        QCOMPARE(model.choices.at(1).index, 1);
        QCOMPARE(model.choices.at(1).finishReason, std::optional<QString>(QStringLiteral("length")));
    }

    // The decoder reads each text exactly as a chunk taken from Qt's JSON document.
    void theDecoderReadsLikeQtsJsonDocument_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Wraps a nested value so that the object around it still has its choices list. The object
        // itself counts as one level of nesting.
        const QByteArray open = "{\"x\":";
        const QByteArray choices = ",\"choices\":[]}";
        QTest::newRow("plain") << QByteArray("{\"id\":\"a\",\"created\":1,\"choices\":[{\"index\":0,\"delta\":{\"content\":\"hi\"}}]}");
        QTest::newRow("escapes") << QByteArray("{\"choices\":[{\"delta\":{\"content\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"}}]}");
        // The escapes spell "choices" and "delta", so keys must be compared after their escapes
        // are resolved and not by their raw bytes.
        QTest::newRow("escaped key") << QByteArray("{\"ch\\u006fices\":[{\"d\\u0065lta\":{\"content\":\"x\"}}]}");
        QTest::newRow("lone surrogate") << QByteArray("{\"choices\":[{\"delta\":{\"content\":\"\\ud800\"}}]}");
        QTest::newRow("later member wins") << QByteArray("{\"id\":\"a\",\"id\":\"b\",\"choices\":5,\"choices\":[]}");
        QTest::newRow("other types read as absent")
            << QByteArray("{\"id\":3,\"created\":\"x\",\"choices\":[1,{\"index\":1.5,\"delta\":[],\"finish_reason\":7},{\"index\":-2}]}");
        // 2147483647 is the largest 32-bit signed integer and the next index is one past it; 1E1
        // is the whole number 10 written with an exponent.
        QTest::newRow("numbers") << QByteArray("{\"created\":-1.5e3,\"choices\":[{\"index\":2147483647},{\"index\":2147483648},{\"index\":1E1}]}");
        QTest::newRow("huge created") << QByteArray("{\"created\":1e300,\"choices\":[]}");
        QTest::newRow("white space") << QByteArray(" \t{ \"choices\" :\r\n[ ] } ");
        QTest::newRow("no choices") << QByteArray("{\"id\":\"a\"}");
        QTest::newRow("choices not a list") << QByteArray("{\"choices\":{}}");
        QTest::newRow("array") << QByteArray("[{\"choices\":[]}]");
        QTest::newRow("trailing garbage") << QByteArray("{\"choices\":[]} x");
        QTest::newRow("trailing comma") << QByteArray("{\"choices\":[],}");
        QTest::newRow("numbers Qt reads loosely") << QByteArray("{\"created\":.7,\"choices\":[{\"index\":1.},{\"index\":-.0e-400}]}");
        QTest::newRow("number out of range") << QByteArray("{\"created\":1.8e308,\"choices\":[]}");
        QTest::newRow("number without digits") << QByteArray("{\"created\":-.,\"choices\":[]}");
        QTest::newRow("exponent without digits") << QByteArray("{\"created\":1e,\"choices\":[]}");
        QTest::newRow("leading zero") << QByteArray("{\"created\":01,\"choices\":[]}");
        QTest::newRow("bare control character") << QByteArray("{\"choices\":[{\"delta\":{\"content\":\"a\tb\"}}]}");
        QTest::newRow("unknown escape") << QByteArray("{\"choices\":[{\"delta\":{\"content\":\"\\x\"}}]}");
        QTest::newRow("escaped non-ASCII") << QByteArray("{\"choices\":[{\"delta\":{\"content\":\"\\\xc3\xa9\"}}]}");
        QTest::newRow("short unicode escape") << QByteArray("{\"choices\":[{\"delta\":{\"content\":\"\\u12\"}}]}");
        QTest::newRow("tool-call delta beside text")
            << QByteArray("{\"choices\":[{\"index\":0,\"delta\":{\"content\":\"x\",\"tool_calls\":[{\"index\":0,\"function\":{\"arguments\":\"{}\"}}]}}]}");
        QTest::newRow("content null") << QByteArray("{\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":null}}]}");
        QTest::newRow("literals") << QByteArray("{\"a\":true,\"b\":false,\"c\":null,\"choices\":[null]}");
        QTest::newRow("bad literal") << QByteArray("{\"a\":tru,\"choices\":[]}");
        QTest::newRow("too deep") << open + QByteArray(1100, '[') + QByteArray(1100, ']') + choices;
        // 1023 arrays inside the one object make 1024 levels, the deepest that Qt's parser takes.
        // The next row has 1025.
        QTest::newRow("at the nesting limit") << open + QByteArray(1023, '[') + QByteArray(1023, ']') + choices;
        QTest::newRow("just past the limit") << open + QByteArray(1024, '[') + QByteArray(1024, ']') + choices;
        QTest::newRow("empty") << QByteArray();
    }
    void theDecoderReadsLikeQtsJsonDocument()
    {
        QFETCH(QByteArray, json);
        std::optional<OpenAIStreamChatCompletionModel> fast;
        try {
            // A refused text leaves the optional empty, to be matched with an empty result from
            // the reference. Only the format exception is caught, so another kind of exception
            // fails the test.
            fast = OpenAIStreamChatCompletionModel::fromJson(json);
        } catch (const OpenAIFormatException &) {
        }
        const std::optional<OpenAIStreamChatCompletionModel> reference = ReferenceChunkDecoder::decode(json);
        // Checked first so that a failure tells apart a disagreement on whether the text is valid
        // from one on its fields. Two empty results are equal, so a text that both refuse passes.
        QCOMPARE(fast.has_value(), reference.has_value());
        QVERIFY(fast == reference);
    }
};

QTEST_GUILESS_MAIN(TestOpenAIStreamParser)
#include "tst_openai_stream_parser.moc"
