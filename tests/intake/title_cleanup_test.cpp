/*
 * Checks cleanTitle against a table of titles. It drops exactly ten punctuation and control
 * characters and every casing of the word youtube, in a single pass. It then trims the surrounding
 * whitespace and leaves other characters, non-ASCII ones included, unchanged.
 */
#include <gtest/gtest.h>

#include "intake/title_cleanup.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

TEST(TitleCleanup, RemovesTheTenCharactersAndYoutubeAndTrims)
{
    const struct {
        QString title;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("My \"best\" clip: part 1/2?"), QStringLiteral("My best clip part 12")},
        {QStringLiteral("a*b-c\\d|e"), QStringLiteral("abcde")},
        {QStringLiteral("line\r\nbreak"), QStringLiteral("linebreak")},
        // Only these ten: angle brackets and tabs stay.
        {QStringLiteral("<b>\tbold</b>"), QStringLiteral("<b>\tbold<b>")},
        {QStringLiteral("Funny YouTube cats"), QStringLiteral("Funny  cats")},
        {QStringLiteral("YOUTUBE youtube yOuTuBe"), QString()},
        {QStringLiteral("  \t--- youtube :: ***  "), QString()},
        // One pass: what a removal joins together stays.
        {QStringLiteral("youyoutubetube"), QStringLiteral("youtube")},
        {QStringLiteral("you-tube"), QString()},
        {QStringLiteral("Ünïcödé – title"), QStringLiteral("Ünïcödé – title")},
    };
    // Two rows show the order of the steps. "you-tube" becomes empty, so the dash goes before the
    // word is searched for. "youyoutubetube" keeps one youtube, so the word is removed only once.
    for (const auto& c : cases)
        EXPECT_EQ(cleanTitle(c.title), c.cleaned) << c.title.toStdString();
}

}  // namespace
}  // namespace lumetta
