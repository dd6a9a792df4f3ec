/*
 * Checks the HTTP header helpers: looking up a header line by name, parsing Content-Range values,
 * choosing the validator used to resume a stream, and reading HTTP dates. Each test feeds literal
 * header text and compares with exact expected values. Invalid input yields a null or std::nullopt
 * result rather than a partly filled one.
 */
#include <gtest/gtest.h>

#include "http/http_headers.h"
#include "support/qt_printers.h"

namespace lumetta::http {

// Lets gtest print a ContentRange as first-last/total when an EXPECT_EQ fails. It sits in
// ContentRange's own namespace so that gtest finds it by argument-dependent lookup.
void PrintTo(const ContentRange& range, std::ostream* out)
{
    *out << range.first << '-' << range.last << '/' << range.total;
}

namespace {

TEST(HeaderValue, FindsTheFirstLineOfThatNameWithoutCase)
{
    // The name is matched without case and only in full, so "ETagg" does not find "ETagged". The
    // value is trimmed, and the first matching line wins over the later "ETag".
    const QList<QByteArray> lines{"Content-Type: video/x-flv", "etag:  \"a1\" ", "ETag: \"b2\"", "ETagged: no"};
    EXPECT_EQ(headerValue(lines, "ETag"), "\"a1\"");
    EXPECT_EQ(headerValue(lines, "content-type"), "video/x-flv");
    // A header that is absent gives a null array, not just an empty one.
    EXPECT_TRUE(headerValue(lines, "Last-Modified").isNull());
    EXPECT_TRUE(headerValue(lines, "ETagg").isNull());
}

TEST(ContentRangeValue, ReadsPartsAndTheUnsatisfiableForm)
{
    struct Case {
        const char* value;
        std::optional<ContentRange> range;
    };
    const Case cases[] = {
        {"bytes 100-199/1000", ContentRange{100, 199, 1000}},
        {"bytes 0-999/1000", ContentRange{0, 999, 1000}},
        {"bytes 100-199/*", ContentRange{100, 199, -1}},
        {" bytes 5000000000-5000000009/5000000010 ", ContentRange{5'000'000'000, 5'000'000'009, 5'000'000'010}},
        {"bytes */1000", ContentRange{-1, -1, 1000}},
        {"bytes */*", std::nullopt},
        {"items 0-9/10", std::nullopt},
        {"bytes 200-100/1000", std::nullopt},  // ends before it starts
        {"bytes 900-1000/1000", std::nullopt},  // beyond the whole
        {"bytes -5-9/10", std::nullopt},
        {"bytes 0-9", std::nullopt},
        {"bytes 0-x/10", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parseContentRange(c.value), c.range);
    }
}

TEST(StreamValidator, IsTheStrongETagElseLastModified)
{
    const QByteArray date = "Sun, 06 Nov 1994 08:49:37 GMT";
    // A strong tag is returned with its quotes.
    EXPECT_EQ(streamValidator("\"v1\"", date), QStringLiteral("\"v1\""));
    // A weak tag may not go into If-Range.
    EXPECT_EQ(streamValidator("W/\"v1\"", date), QString::fromLatin1(date));
    EXPECT_EQ(streamValidator({}, date), QString::fromLatin1(date));
    // With no strong tag and no date, there is no validator, so the result is an empty string.
    EXPECT_EQ(streamValidator("W/\"v1\"", {}), QString());
    EXPECT_EQ(streamValidator({}, {}), QString());
}

TEST(HttpDate, ReadsTheThreeFormsHttpAllows)
{
    // The three forms are the fixed date, the obsolete form with a two-digit year read as 1994,
    // and the asctime form with a space-padded day.
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseHttpDate(text), std::optional(expected));
    }
    // A bare number or a word is not a date.
    EXPECT_EQ(parseHttpDate("120"), std::nullopt);
    EXPECT_EQ(parseHttpDate("soon"), std::nullopt);
    EXPECT_EQ(parseHttpDate(""), std::nullopt);
}

}  // namespace
}  // namespace lumetta::http
