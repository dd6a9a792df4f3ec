// Requests for the rest of a stream, against the loopback server: what goes
// out, and what a download and a probe learn of the answer.
#include <gtest/gtest.h>

#include "http_fixture.h"

namespace lumetta::test {
namespace {

using RangeRequestTest = HttpTest;

// One MiB plus 3 bytes, so the length is not a round number; the 416 case expects it as 1048579 in
// Content-Range.
constexpr qint64 kSize = 1024 * 1024 + 3;
// The resume offset; it is sent as the Range header bytes=400000-.
constexpr qint64 kFrom = 400'000;
// The entity tag with its quotes, as the header carries it.
const QByteArray kTag = "\"v1\"";

TEST_F(RangeRequestTest, AskForTheRestWithTheVersionAndSeeWhatCame)
{
    TestResponse honoured;
    honoured.generatedSize = kSize;
    honoured.etag = kTag;
    // Same stream and tag, but this server ignores Range and answers 200 with the whole body.
    TestResponse ignored = honoured;
    ignored.ranges = TestResponse::Ranges::Ignored;
    server_.route("/honoured", honoured);
    server_.route("/ignored", ignored);
    struct Case {
        const char* name;
        QByteArray path;
        http::ResumePoint resume;
        QByteArray range, ifRange;  // sent; null: not sent
        long status;
        std::optional<http::ContentRange> part;
        // The offset in the generated stream where the received body starts: kFrom for a 206, and
        // 0 when the whole stream came.
        qint64 bodyFrom;
    };
    // If-Range is sent only when a validator is known. A tag that does not match, or a server that
    // ignores ranges, gives a 200 with the full body. Resuming from 0 sends neither header.
    const Case cases[] = {
        {"the rest", "/honoured", {kFrom, QString::fromLatin1(kTag)}, "bytes=400000-", kTag, 206,
         http::ContentRange{kFrom, kSize - 1, kSize}, kFrom},
        {"the rest, version unknown", "/honoured", {kFrom, {}}, "bytes=400000-", {}, 206,
         http::ContentRange{kFrom, kSize - 1, kSize}, kFrom},
        {"another version", "/honoured", {kFrom, QStringLiteral("\"v0\"")}, "bytes=400000-", "\"v0\"", 200,
         std::nullopt, 0},
        {"ranges ignored", "/ignored", {kFrom, QString::fromLatin1(kTag)}, "bytes=400000-", kTag, 200,
         std::nullopt, 0},
        {"from the start", "/honoured", {0, QString::fromLatin1(kTag)}, {}, {}, 200, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps requests across rows, so the count before this row locates the new one.
        const qsizetype before = server_.requests().size();
        MemorySink sink;
        http::ResponseHead seen;
        http::DownloadProgress progress;
        // Keeps a copy of the head passed to workBegin, to check its status, Content-Range and
        // validator.
        progress.workBegin = [&](const http::ResponseHead& head) { seen = head; };

        http::download(server_.url(c.path), options_, sink, progress, c.resume);

        ASSERT_EQ(server_.requests().size(), before + 1);
        const ReceivedRequest request = server_.requests().last();
        EXPECT_EQ(request.header("Range"), c.range);
        EXPECT_EQ(request.header("If-Range"), c.ifRange);
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.range.has_value(), c.part.has_value());
        if (seen.range && c.part) {
            EXPECT_TRUE(*seen.range == *c.part);
        }
        // announced is the body length of this response: for a 206 it is kSize − kFrom = 648579
        // bytes, and for a 200 it is kSize.
        EXPECT_EQ(seen.announced, kSize - c.bodyFrom);
        EXPECT_EQ(seen.validator, QString::fromLatin1(kTag));
        // Comparing the sink with patternBytes(bodyFrom, …) checks that the body begins at the
        // right offset of the stream.
        EXPECT_TRUE(sink.bytes == patternBytes(c.bodyFrom, kSize - c.bodyFrom));
    }
}

TEST_F(RangeRequestTest, AFailedAnswerBringsItsHeaders)
{
    TestResponse busy = TestResponse::text("busy");
    busy.status = 503;
    busy.headers.append("Retry-After: 7");
    server_.route("/busy", busy);
    TestResponse stream;
    stream.generatedSize = kSize;
    server_.route("/stream", stream);
    MemorySink sink;

    // The error carries the response headers, so a caller can read Retry-After from a 503.
    const HttpError overloaded = httpErrorOf([&] { http::download(server_.url("/busy"), options_, sink); });
    EXPECT_EQ(overloaded.httpStatus(), 503);
    EXPECT_EQ(http::headerValue(overloaded.responseHeaders(), "Retry-After"), "7");

    // Asked for what lies beyond the end: 416, and the whole length.
    const HttpError beyond =
        httpErrorOf([&] { http::download(server_.url("/stream"), options_, sink, {}, {kSize, {}}); });
    EXPECT_EQ(beyond.httpStatus(), 416);
    EXPECT_EQ(http::headerValue(beyond.responseHeaders(), "Content-Range"), "bytes */1048579");
    // Neither failed answer wrote to the sink, not even the 503's text body.
    EXPECT_TRUE(sink.bytes.isEmpty());
}

TEST_F(RangeRequestTest, AProbeLearnsTheStreamsVersion)
{
    const QByteArray date = "Sun, 06 Nov 1994 08:49:37 GMT";
    struct Case {
        const char* name;
        QByteArray etag, lastModified;
        QString validator;
    };
    // A strong tag is used as the validator. A weak tag is not, so its row falls back to the
    // Last-Modified date, and with neither header the validator is empty.
    const Case cases[] = {
        {"tagged", kTag, date, QString::fromLatin1(kTag)},
        {"weakly tagged", "W/\"v1\"", date, QString::fromLatin1(date)},
        {"dated", {}, date, QString::fromLatin1(date)},
        {"neither", {}, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestResponse stream;
        stream.generatedSize = kSize;
        stream.etag = c.etag;
        stream.lastModified = c.lastModified;
        // The path comes from the case name with spaces turned to dashes, for example
        // /weakly-tagged.
        const QByteArray path = "/" + QByteArray(c.name).replace(' ', '-');
        server_.route(path, stream);

        const http::ProbedStream probed = http::probe(server_.url(path), options_);

        // probed.url is the URL the probe ended at; with no redirect here, it equals the one
        // requested.
        EXPECT_EQ(probed.url, server_.url(path));
        EXPECT_EQ(probed.size, kSize);
        EXPECT_EQ(probed.validator, c.validator);
    }
}

}  // namespace
}  // namespace lumetta::test
