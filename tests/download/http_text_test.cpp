/*
 * Checks charsetOf, which picks the charset parameter out of a Content-Type value, and decodeBody,
 * which turns body bytes into text while keeping bytes it cannot decode visible.
 */
#include <gtest/gtest.h>

#include "http/http_text.h"

namespace lumetta {
namespace {

using http::charsetOf;
using http::decodeBody;

TEST(ContentTypeCharset, ReadsTheParameterWhereverItStands)
{
    EXPECT_EQ(charsetOf("text/html; charset=UTF-8"), "UTF-8");
    // The quotes around a value are removed.
    EXPECT_EQ(charsetOf("text/html;charset=\"iso-8859-1\""), "iso-8859-1");
    // The parameter is found after other parameters, its name is matched without case, and spaces
    // around "=" and the value are trimmed.
    EXPECT_EQ(charsetOf("text/html; q=1; Charset = windows-1251 "), "windows-1251");
    EXPECT_EQ(charsetOf("text/html"), "");
    EXPECT_EQ(charsetOf(""), "");
    // A parameter whose name only ends in "charset" does not count.
    EXPECT_EQ(charsetOf("text/html; mycharset=x"), "");
}

TEST(BodyDecoding, UndecodableBytesBecomeReplacementCharacters)
{
    // The literal is split in two so that "cd" is not read as part of the \xff escape. The invalid
    // byte becomes a single U+FFFD and the letters around it are kept.
    const QString decoded = decodeBody("ab\xff" "cd", "text/html; charset=utf-8");
    EXPECT_EQ(decoded, QStringLiteral("ab\uFFFDcd"));
    // A sequence cut off at the very end is not swallowed either.
    EXPECT_EQ(decodeBody("abc\xc3", "text/html"), QStringLiteral("abc\uFFFD"));
}

}  // namespace
}  // namespace lumetta
