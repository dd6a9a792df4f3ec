/*
 * Tests two helpers that work on ASCII codes only: trimBlanksAndControls strips characters with
 * codes up to 32 from both ends while leaving inner ones and code 127 alone, and asciiUpper
 * upper-cases a to z only, leaving letters that Unicode case mapping would change.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"
#include "intake/ascii_text.h"

namespace lumetta {
namespace {

TEST(TrimBlanksAndControls, RemovesCodesUpTo32AtBothEndsOnly)
{
    EXPECT_EQ(trimBlanksAndControls(QStringLiteral("\x01\x1f \t a \x7f b\r\n ")), QStringLiteral("a \x7f b"));
    EXPECT_EQ(trimBlanksAndControls(QString(QChar(u'\0')) + QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(trimBlanksAndControls(QStringLiteral(" \t\r\n")), QString());
    EXPECT_EQ(trimBlanksAndControls(QString()), QString());
    // Spaces beyond code 32 are text.
    EXPECT_EQ(trimBlanksAndControls(QStringLiteral(u"\u00a0a\u2003")), QStringLiteral(u"\u00a0a\u2003"));
}

TEST(AsciiUpper, ChangesOnlyTheLettersAToZ)
{
    EXPECT_EQ(asciiUpper(QStringLiteral("azAZ09-_.:/?=")), QStringLiteral("AZAZ09-_.:/?="));
    // QString::toUpper would make I, S and SS of these.
    EXPECT_EQ(asciiUpper(QStringLiteral(u"\u0131\u017f\u00df\u00e9")), QStringLiteral(u"\u0131\u017f\u00df\u00e9"));
}

}  // namespace
}  // namespace lumetta
