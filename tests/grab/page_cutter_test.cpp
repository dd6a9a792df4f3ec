/*
 * Checks the page-cutting helpers. page::find and page::copy count positions from 1, and find
 * answers 0 for nothing found. On top of them, cutPageValues pulls a title, a likes value and a
 * views value out of a page, and cutStreamAddress picks the best offered stream address. The cases
 * fix both the normal reads and the odd results that missing markers give, so a change to either
 * function shows up here.
 */
#include <gtest/gtest.h>
#include <limits>

#include "grab/page_cutter.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

// find gives the 1-based position of the first match at or after `from`, or 0. A start below 1 or
// past the end finds nothing, and a pattern longer than what is left never matches.
TEST(PagePrimitives, FindCountsFromOneAndAnswersZeroForNothing)
{
    const QString text = QStringLiteral("abcab");
    const struct {
        const char* pattern;
        qsizetype from;
        qsizetype found;
    } cases[] = {
        {"b", 1, 2},
        {"b", 2, 2},   // an occurrence right at `from` counts
        {"b", 3, 5},
        {"ab", 4, 4},
        {"b", 0, 0},   // a start below 1 finds nothing, even where the text has it
        {"b", -7, 0},
        {"b", 6, 0},   // past the end
        {"B", 1, 0},   // case-sensitive
        {"cabx", 1, 0},
        {"abcabc", 1, 0},  // longer than what is left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " from " << c.from);
        EXPECT_EQ(page::find(QString::fromLatin1(c.pattern), text, c.from), c.found);
    }
    // An empty text finds nothing, even from a valid start.
    EXPECT_EQ(page::find(QStringLiteral("a"), QString(), 1), 0);
}

// A start below 1 is moved up to 1, and the count is kept rather than shortened by the move: start
// 0 with count 2 gives "ab". A count of zero or less gives nothing, and the copy stops at the end
// of the text. The extreme start and count values must clamp without overflowing.
TEST(PagePrimitives, CopyClampsTheStartAndTheCount)
{
    const QString text = QStringLiteral("abcdef");
    const struct {
        qsizetype start;
        qsizetype count;
        const char* copied;
    } cases[] = {
        {1, 3, "abc"},
        {3, 2, "cd"},
        {0, 2, "ab"},      // a start below 1 counts as 1, the count is kept
        {-10, 2, "ab"},
        {2, -1, ""},
        {2, 0, ""},
        {5, 100, "ef"},    // cut to what the text holds
        {6, 1, "f"},
        {7, 1, ""},
        {1, std::numeric_limits<qsizetype>::max(), "abcdef"},
        {std::numeric_limits<qsizetype>::min(), 1, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        EXPECT_EQ(page::copy(text, c.start, c.count), QString::fromLatin1(c.copied));
    }
}

struct ValuesCase {
    const char* what;
    QString page;
    PageValues values;
};

// Fragments that carry the likes and views markers, so each case can add them without retyping
// them.
const QString kLikes = QStringLiteral("<span class=\"percent-likes\">87%</span>");
const QString kViews = QStringLiteral("<tr><th>VIEWS</th><td>1,234</td></tr>");

// The title lies between <title> and the next </title>; it is trimmed and its entities decoded.
// Likes and views are only trimmed. Without a likes marker, the likes are the text in front of the
// first <. Without VIEWS, the views run from the fourth character to the next <: in
// "<html><title>" that is "ml>", and in "0123<title>" it is "3".
TEST(CutPageValues, ReadsTitleLikesAndViewsByPlainSearches)
{
    const ValuesCase cases[] = {
        {"a whole page",
         QStringLiteral("<html><head><title>My clip</title></head><body>") + kLikes + kViews,
         {QStringLiteral("My clip"), QStringLiteral("87%"), QStringLiteral("1,234")}},
        {"blanks and line breaks around every value",
         QStringLiteral("<title>\r\n\t My clip \n</title><b class=\"percent-likes\" id=x> 87% </b>"
                        "VIEWS</th>\n<td> 1,234\t</td>"),
         {QStringLiteral("My clip"), QStringLiteral("87%"), QStringLiteral("1,234")}},
        {"the title is decoded, likes and views are not",
         QStringLiteral("<title>Tom &amp; Jerry&#039;s &quot;best&quot;</title>"
                        "<i class=\"percent-likes\">&nbsp;87%</i>VIEWS<td>1&amp;2</td>"),
         {QStringLiteral("Tom & Jerry's \"best\""), QStringLiteral("&nbsp;87%"), QStringLiteral("1&amp;2")}},
        {"no <title>",
         QStringLiteral("<html><head></head>") + kLikes + kViews,
         {QString(), QStringLiteral("87%"), QStringLiteral("1,234")}},
        {"no </title> after <title>",
         QStringLiteral("<html></title><title>Lost") + kLikes + kViews,
         {QString(), QStringLiteral("87%"), QStringLiteral("1,234")}},
        {"an empty title",
         QStringLiteral("<title></title>") + kLikes + kViews,
         {QString(), QStringLiteral("87%"), QStringLiteral("1,234")}},
        {"no likes marker: the text in front of the first <",
         QStringLiteral("  lead text <title>t</title>") + kViews,
         {QStringLiteral("t"), QStringLiteral("lead text"), QStringLiteral("1,234")}},
        {"no likes marker in a page that begins with a tag",
         QStringLiteral("<title>t</title>") + kViews,
         {QStringLiteral("t"), QString(), QStringLiteral("1,234")}},
        {"no VIEWS: from the fourth character to the first < at or after it",
         QStringLiteral("ab  cd ef<title>t</title>") + kLikes,
         {QStringLiteral("t"), QStringLiteral("87%"), QStringLiteral("cd ef")}},
        {"no VIEWS in a page that begins with a tag",
         QStringLiteral("<html><title>t</title>") + kLikes,
         {QStringLiteral("t"), QStringLiteral("87%"), QStringLiteral("ml>")}},
        {"VIEWS is case-sensitive",
         QStringLiteral("0123<title>t</title>") + kLikes + QStringLiteral("views<td>5</td>"),
         {QStringLiteral("t"), QStringLiteral("87%"), QStringLiteral("3")}},
        {"a page without any <",
         QStringLiteral("just some text, no markup"),
         {QString(), QString(), QString()}},
        {"an empty page", QString(), {QString(), QString(), QString()}},
    };
    for (const ValuesCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PageValues values = cutPageValues(c.page);
        EXPECT_EQ(values.title, c.values.title);
        EXPECT_EQ(values.favorited, c.values.favorited);
        EXPECT_EQ(values.views, c.values.views);
    }
}

// The "720" marker is preferred, then "480", then "240", each needing its comma. From the chosen
// marker, the address is the first "https" up to the next double quote, trimmed of trailing
// blanks, with escaped slashes and percent escapes decoded and "&start=0" added. If any step finds
// nothing, the result is "https:&start=0".
TEST(CutStreamAddress, TakesTheBestOfferedStreamDecodedWithItsStart)
{
    const struct {
        const char* what;
        QString page;
        QString address;
    } cases[] = {
        {"720 is taken over a 480 that comes first",
         QStringLiteral("{\"480\",\"https://cdn.lumetta.com/480.flv\",\"720\",\"https://cdn.lumetta.com/720.flv\"}"),
         QStringLiteral("https://cdn.lumetta.com/720.flv&start=0")},
        {"480 over 240",
         QStringLiteral("\"240\",\"https://c/240\" \"480\",\"https://c/480\""),
         QStringLiteral("https://c/480&start=0")},
        {"240 when it is all there is",
         QStringLiteral("\"240\",\"https://c/240?a=1\""),
         QStringLiteral("https://c/240?a=1&start=0")},
        {"escaped slashes",
         QStringLiteral("\"720\",\"https:\\/\\/cdn.lumetta.com\\/v\\/1.flv?h=ab\""),
         QStringLiteral("https://cdn.lumetta.com/v/1.flv?h=ab&start=0")},
        {"percent escapes",
         QStringLiteral("\"720\",\"https%3A%2F%2Fcdn%2Fclip%20one.flv\""),
         QStringLiteral("https://cdn/clip one.flv&start=0")},
        {"blanks before the closing quote",
         QStringLiteral("\"720\",\"https://c/720 \t\""),
         QStringLiteral("https://c/720&start=0")},
        {"the first https after the marker, even in other text",
         QStringLiteral("\"720\", {src: \"x\"} see https://c/a\" https://c/b\""),
         QStringLiteral("https://c/a&start=0")},
        {"a marker needs its comma", QStringLiteral("\"720\" \"https://c/720\""),
         QStringLiteral("https:&start=0")},
        {"no markers at all, though the page has an address",
         QStringLiteral("<a href=\"https://c/clip\">"), QStringLiteral("https:&start=0")},
        {"no https after the marker",
         QStringLiteral("\"https://c/before\" \"720\",\"http://c/plain\""), QStringLiteral("https:&start=0")},
        {"no closing quote after https",
         QStringLiteral("\"720\",\"https://c/cut off"), QStringLiteral("https:&start=0")},
        {"an empty page", QString(), QStringLiteral("https:&start=0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cutStreamAddress(c.page), c.address);
    }
}

}  // namespace
}  // namespace lumetta
