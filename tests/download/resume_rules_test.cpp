// What a download that has part of a stream does with what the server sends.
#include <gtest/gtest.h>

#include "download/resume_rules.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

// The validator the download already holds for the stream. By default, head() gives every response
// this same validator, so a case changes it only to test another version, or passes {} to stand
// for a response that sent none.
const QString kV1 = QStringLiteral("\"v1\"");

// Turns the enum into text so that a failed EXPECT_STREQ prints names rather than numbers. The
// switch has no default, so the trailing "?" covers any value outside the three enumerators.
const char* nameOf(BodyUse use)
{
    switch (use) {
    case BodyUse::Append: return "append";
    case BodyUse::Restart: return "restart";
    case BodyUse::Refuse: return "refuse";
    }
    return "?";
}

// Builds the response as useOfBody sees it. An announced length of -1 is how the cases write a
// chunked body, and leaving out range means the response had no Content-Range.
http::ResponseHead head(long status, qint64 announced, std::optional<http::ContentRange> range = {},
                        const QString& validator = kV1)
{
    http::ResponseHead head;
    head.status = status;
    head.announced = announced;
    head.range = range;
    head.validator = validator;
    return head;
}

// Each case is a response to a request for the stream from byte `from`. Appending needs status
// 206, a range that starts at `from` and runs to the last byte, a total that matches knownTotal,
// and an announced length equal to the range's size. For example, from 400 of 1000 expects
// 400-999/1000 with 600 = 999 - 400 + 1 announced. A total of -1 in the range, or a knownTotal of
// -1, is not held against it.
TEST(BodyUse, OnlyTheRestOfTheSameStreamIsAppended)
{
    struct Case {
        const char* name;
        http::ResponseHead head;
        qint64 from;
        qint64 knownTotal;
        BodyUse use;
    };
    // The cases "the rest, length unknown so far" and "another length than known" share a head and
    // differ only in knownTotal. The new total 1200 is taken when nothing is known, and refused
    // against a known 1000.
    const Case cases[] = {
        {"the rest", head(206, 600, http::ContentRange{400, 999, 1000}), 400, 1000, BodyUse::Append},
        {"the rest, no validator sent", head(206, 600, http::ContentRange{400, 999, 1000}, {}), 400, 1000,
         BodyUse::Append},
        {"the rest of a whole not told", head(206, 600, http::ContentRange{400, 999, -1}), 400, 1000,
         BodyUse::Append},
        {"the rest, chunked", head(206, -1, http::ContentRange{400, 999, 1000}), 400, 1000, BodyUse::Append},
        {"the rest, length unknown so far", head(206, 800, http::ContentRange{400, 1199, 1200}), 400, -1,
         BodyUse::Append},
        {"ranges ignored", head(200, 1000), 400, 1000, BodyUse::Restart},
        {"changed file, whole", head(200, 1200, {}, QStringLiteral("\"v2\"")), 400, 1000, BodyUse::Restart},
        {"no content", head(204, 0), 400, 1000, BodyUse::Restart},
        {"starts elsewhere", head(206, 700, http::ContentRange{300, 999, 1000}), 400, 1000, BodyUse::Refuse},
        {"stops short of the end", head(206, 400, http::ContentRange{400, 799, 1000}), 400, 1000,
         BodyUse::Refuse},
        {"another length than known", head(206, 800, http::ContentRange{400, 1199, 1200}), 400, 1000,
         BodyUse::Refuse},
        {"length against its own range", head(206, 500, http::ContentRange{400, 999, 1000}), 400, 1000,
         BodyUse::Refuse},
        {"another version", head(206, 600, http::ContentRange{400, 999, 1000}, QStringLiteral("\"v2\"")), 400,
         1000, BodyUse::Refuse},
        {"no Content-Range", head(206, 600), 400, 1000, BodyUse::Refuse},
        // Nothing in the file yet.
        {"whole", head(200, 1000), 0, 1000, BodyUse::Restart},
        {"whole as a part", head(206, 1000, http::ContentRange{0, 999, 1000}), 0, 1000, BodyUse::Append},
        {"whole as a part, a new length", head(206, 1200, http::ContentRange{0, 1199, 1200}), 0, 1000,
         BodyUse::Append},
        {"a part not asked for", head(206, 900, http::ContentRange{100, 999, 1000}), 0, 1000, BodyUse::Refuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The held validator kV1 is passed as the last argument. A response whose validator
        // differs is refused on a 206 but restarts on a 200.
        EXPECT_STREQ(nameOf(useOfBody(c.head, c.from, c.knownTotal, kV1)), nameOf(c.use));
    }
}

// The overload for PartUse works like the BodyUse one: the names only make failures readable.
const char* nameOf(PartUse use)
{
    switch (use) {
    case PartUse::Take: return "take";
    case PartUse::NoRanges: return "no ranges";
    case PartUse::Refuse: return "refuse";
    }
    return "?";
}

// Unlike the BodyUse cases, a part must match the asked range exactly, with the same first and
// last byte and a told total of 1000.
TEST(PartUse, ARangeOfADownloadInPartsIsTakenOnlyAsAsked)
{
    // Asked: bytes 400 to 699 of the 1000 of version v1.
    struct Case {
        const char* name;
        http::ResponseHead head;
        PartUse use;
    };
    // Here a total of -1 is refused, while useOfBody accepted it. A part is only one slice of the
    // stream, so its total must confirm the known length.
    const Case cases[] = {
        {"the range", head(206, 300, http::ContentRange{400, 699, 1000}), PartUse::Take},
        {"the range, no validator sent", head(206, 300, http::ContentRange{400, 699, 1000}, {}), PartUse::Take},
        {"the range, chunked", head(206, -1, http::ContentRange{400, 699, 1000}), PartUse::Take},
        {"the whole stream (no ranges, or a changed one)", head(200, 1000), PartUse::NoRanges},
        {"starts elsewhere", head(206, 300, http::ContentRange{300, 599, 1000}), PartUse::Refuse},
        {"runs to the end", head(206, 600, http::ContentRange{400, 999, 1000}), PartUse::Refuse},
        {"of another length", head(206, 300, http::ContentRange{400, 699, 1200}), PartUse::Refuse},
        {"of a length not told", head(206, 300, http::ContentRange{400, 699, -1}), PartUse::Refuse},
        {"length against its own range", head(206, 200, http::ContentRange{400, 699, 1000}), PartUse::Refuse},
        {"another version", head(206, 300, http::ContentRange{400, 699, 1000}, QStringLiteral("\"v2\"")),
         PartUse::Refuse},
        {"no Content-Range", head(206, 300), PartUse::Refuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The asked range is fixed for every case: bytes 400 to 699 of a total of 1000.
        EXPECT_STREQ(nameOf(useOfPart(c.head, 400, 699, 1000, kV1)), nameOf(c.use));
    }
}

// A file counts as whole only when its size equals a known length and either the byte count
// reached that length or the download was said finished. With a length of -1, only the finished
// flag decides. So a 1000-byte file whose count stopped at 400 is not whole, and neither is an
// empty file.
TEST(WholeStream, TheFileMustHaveTheKnownLength)
{
    struct Case {
        const char* name;
        qint64 fileSize, knownTotal, bytesDone;
        bool downloaded, whole;
    };
    const Case cases[] = {
        {"counted to the end", 1000, 1000, 1000, false, true},
        {"said downloaded", 1000, 1000, 0, true, true},
        {"count short (a range request tells)", 1000, 1000, 400, false, false},
        {"said downloaded, file short", 400, 1000, 1000, true, false},
        {"length unknown, said downloaded", 400, -1, 400, true, true},
        {"length unknown", 400, -1, 400, false, false},
        {"empty", 0, 1000, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holdsWholeStream(c.fileSize, c.knownTotal, c.bytesDone, c.downloaded), c.whole);
    }
}

TEST(UnsatisfiableRange, MeansCompleteOnlyForAFileOfTheWholeLength)
{
    const auto answer = [](QList<QByteArray> headers) {
        return HttpError(HttpError::Kind::HttpStatus, QStringLiteral("416"), 22, 416, std::move(headers));
    };
    struct Case {
        const char* name;
        qint64 fileSize, knownTotal;
        HttpError error;
        bool complete;
    };
    const Case cases[] = {
        {"the known length", 1000, 1000, answer({}), true},
        {"the length the answer names", 1200, 1000, answer({"Content-Range: bytes */1200"}), true},
        {"shorter than the answer names", 1000, 1000, answer({"Content-Range: bytes */1200"}), false},
        {"longer than known", 1100, 1000, answer({}), false},
        {"no length known", 1100, -1, answer({}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(completeAfterUnsatisfiableRange(c.fileSize, c.knownTotal, c.error), c.complete);
    }
}

// Only a bare name passes. Empty, ".", ".." and any name with a slash, whether relative or
// absolute, are refused, so a name read back from an earlier run cannot point outside the save
// folder.
TEST(TemporaryName, FromAnEarlierRunStaysInTheSaveFolder)
{
    EXPECT_TRUE(isPlainFileName(QStringLiteral("abcdefgh.flv")));
    for (const char* name : {"", ".", "..", "../abcdefgh.flv", "sub/abcdefgh.flv", "/tmp/abcdefgh.flv"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isPlainFileName(QString::fromLatin1(name)));
    }
}

}  // namespace
}  // namespace lumetta
