/*
 * Tests _decode_name, which rewrites text taken from a page by undoing a fixed set of HTML
 * character references, upper-case percent escapes and backslash escapes, and by dropping the
 * escapes for a new line and a backslash. One suite gives a case per replacement inside other
 * text; the other pins the order in which the replacements run and the edges that follow from it.
 */
#include <gtest/gtest.h>

#include "grab/text_decoders.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

// what is the failure label and, through the name lambdas of both suites, the test's name, so it
// must be unique within a suite and hold only letters, digits and underscores.
struct DecodeCase {
    const char* what;
    QString in;
    QString out;
};

// Both suites below instantiate this one fixture under different prefixes, so a name may repeat
// across them but not within one.
class DecodeNameTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeNameTest, Decodes)
{
    // QString's == treats null and empty text alike, so the Empty case passes whether the result
    // is null or merely empty.
    EXPECT_EQ(_decode_name(GetParam().in), GetParam().out);
}

// One case per replacement, each inside other text.
INSTANTIATE_TEST_SUITE_P(
    EachReplacement, DecodeNameTest,
    testing::Values(DecodeCase{"Apostrophe039", QStringLiteral("a&#039;b"), QStringLiteral("a'b")},
                    DecodeCase{"Apostrophe39", QStringLiteral("a&#39;b"), QStringLiteral("a'b")},
                    DecodeCase{"Quot", QStringLiteral("a&quot;b"), QStringLiteral("a\"b")},
                    DecodeCase{"Nbsp", QStringLiteral("a&nbsp;b"), QStringLiteral("a b")},
                    DecodeCase{"Amp", QStringLiteral("a&amp;b"), QStringLiteral("a&b")},
                    DecodeCase{"NewLineRemoved", QStringLiteral("a%0Ab"), QStringLiteral("ab")},
                    DecodeCase{"Percent", QStringLiteral("100%25"), QStringLiteral("100%")},
                    DecodeCase{"Quote", QStringLiteral("%22a%22"), QStringLiteral("\"a\"")},
                    DecodeCase{"Ampersand", QStringLiteral("a%26b"), QStringLiteral("a&b")},
                    DecodeCase{"Apostrophe", QStringLiteral("a%27b"), QStringLiteral("a'b")},
                    DecodeCase{"Brackets", QStringLiteral("%5Ba%5D"), QStringLiteral("[a]")},
                    DecodeCase{"Blank", QStringLiteral("a%20b"), QStringLiteral("a b")},
                    DecodeCase{"BackslashRemoved", QStringLiteral("a%5Cb"), QStringLiteral("ab")},
                    DecodeCase{"Colon", QStringLiteral("a%3Ab"), QStringLiteral("a:b")},
                    DecodeCase{"Slash", QStringLiteral("a%2Fb"), QStringLiteral("a/b")},
                    DecodeCase{"Question", QStringLiteral("a%3Fb"), QStringLiteral("a?b")},
                    DecodeCase{"Semicolon", QStringLiteral("a%3Bb"), QStringLiteral("a;b")},
                    DecodeCase{"Equals", QStringLiteral("a%3Db"), QStringLiteral("a=b")},
                    DecodeCase{"Comma", QStringLiteral("a%2Cb"), QStringLiteral("a,b")},
                    DecodeCase{"Plus", QStringLiteral("a%2Bb"), QStringLiteral("a+b")},
                    DecodeCase{"Braces", QStringLiteral("%7Ba%7D"), QStringLiteral("{a}")},
                    DecodeCase{"Bar", QStringLiteral("a%7Cb"), QStringLiteral("a|b")},
                    DecodeCase{"BackslashPairRemoved", QStringLiteral("a\\\\b"), QStringLiteral("ab")},
                    DecodeCase{"EscapedSlash", QStringLiteral("a\\/b"), QStringLiteral("a/b")}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.what); });

// Worked traces: %252525 loses one %25 per pass, becoming %2525 then %25, and no later replacement
// touches that; %250A ends as %0A, which is then not removed, while %252F and %2526 end as / and &
// because those escapes are undone afterwards. Only upper-case hex is recognised. In \\\/ the
// first backslash pair is dropped and the \/ left is folded to /, and a%5C%2Fb drops %5C rather
// than turning it into a backslash.
INSTANTIATE_TEST_SUITE_P(
    OrderAndEdges, DecodeNameTest,
    testing::Values(
        DecodeCase{"Empty", QString(), QString()},
        DecodeCase{"PlainTextUnchanged", QStringLiteral(u"Caf\u00e9 & co; 100% \\ done"),
                   QStringLiteral(u"Caf\u00e9 & co; 100% \\ done")},
        // Named references come before "&amp;", which therefore yields them.
        DecodeCase{"AmpQuotEndsAsQuot", QStringLiteral("&amp;quot;"), QStringLiteral("&quot;")},
        // What a row puts in is not searched again by the same row.
        DecodeCase{"AmpAmpEndsAsAmp", QStringLiteral("&amp;amp;"), QStringLiteral("&amp;")},
        // "%25" is undone twice, before every other escape.
        DecodeCase{"DoublyEscapedSlash", QStringLiteral("%252F"), QStringLiteral("/")},
        DecodeCase{"DoublyEscapedPercent", QStringLiteral("%2525"), QStringLiteral("%")},
        DecodeCase{"TreblyEscapedPercentKeepsOneLevel", QStringLiteral("%252525"), QStringLiteral("%25")},
        DecodeCase{"EscapedNewLineEscapeStays", QStringLiteral("%250A"), QStringLiteral("%0A")},
        DecodeCase{"DoublyEscapedAmpersand", QStringLiteral("%2526"), QStringLiteral("&")},
        DecodeCase{"LowerCaseHexUnchanged", QStringLiteral("%0a%2f%5c%3a"), QStringLiteral("%0a%2f%5c%3a")},
        DecodeCase{"UpperCaseNewLineRemoved", QStringLiteral("a%0Ab%0ac"), QStringLiteral("ab%0ac")},
        DecodeCase{"EscapedBackslashRemovedNotDecoded", QStringLiteral("a%5C%2Fb"), QStringLiteral("a/b")},
        // Backslash pairs are dropped before escaped slashes are folded.
        DecodeCase{"EscapedSlashesOfAStreamAddress", QStringLiteral("https:\\/\\/cdn.example.com\\/v.flv"),
                   QStringLiteral("https://cdn.example.com/v.flv")},
        DecodeCase{"ThreeBackslashesAndSlash", QStringLiteral("\\\\\\/"), QStringLiteral("/")},
        DecodeCase{"TwoBackslashesAndSlash", QStringLiteral("\\\\/"), QStringLiteral("/")},
        DecodeCase{"LoneBackslashStays", QStringLiteral("a\\b"), QStringLiteral("a\\b")},
        DecodeCase{"PercentEscapedStreamAddress",
                   QStringLiteral("http%3A%2F%2Fv1.example.com%2Fget%3Fid%3D1%26fmt%3D22%2C35"),
                   QStringLiteral("http://v1.example.com/get?id=1&fmt=22,35")},
        DecodeCase{"Title", QStringLiteral("Tom &amp; Jerry&#039;s &quot;Best&quot;&nbsp;Bits"),
                   QStringLiteral("Tom & Jerry's \"Best\" Bits")}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace lumetta
