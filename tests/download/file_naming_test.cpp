/*
 * Checks safeFileName, which turns page text plus an extension into a single file name, and
 * pathInFolder. The cases fix how slashes, control characters, leading dots and spaces, and
 * bidirectional control marks are handled, and when the "video" fallback base is used. The length
 * tests fix the 255-byte UTF-8 cap, which trims the base and keeps the extension whole.
 */
#include <gtest/gtest.h>

#include "conversion/file_naming.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

TEST(SafeFileName, MakesPageTextIntoOneFileName)
{
    // Each row gives a base, an extension that may be empty, and the exact name expected. For
    // example, "../../etc/passwd" comes out as "_.._etc_passwd.flv": the leading dots are gone and
    // the slashes are replaced by underscores.
    const struct {
        QString base;
        QString extension;
        QString name;
    } cases[] = {
        {QStringLiteral("Holiday clip"), QStringLiteral(".avi"), QStringLiteral("Holiday clip.avi")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".flv"), QStringLiteral("_.._etc_passwd.flv")},
        {QStringLiteral("a\tb\x01" "c"), QString(), QStringLiteral("a b c")},
        {QStringLiteral("."), QStringLiteral(".flv"), QStringLiteral("video.flv")},
        {QStringLiteral(".."), QString(), QStringLiteral("video")},
        {QString(), QStringLiteral(".mp3"), QStringLiteral("video.mp3")},
        {QStringLiteral("   "), QStringLiteral(".wav"), QStringLiteral("video.wav")},
        {QStringLiteral("<b>ok</b>"), QString(), QStringLiteral("<b>ok<_b>")},
        // A leading dot would hide the file.
        {QStringLiteral(".hidden"), QStringLiteral(".flv"), QStringLiteral("hidden.flv")},
        {QStringLiteral(" . ..hidden clip."), QString(), QStringLiteral("hidden clip.")},
        {QStringLiteral("..."), QStringLiteral(".avi"), QStringLiteral("video.avi")},
        // A right-to-left override would show this one as "Funny clip vlf.mp4".
        {QStringLiteral("Funny clip \u202E4pm"), QStringLiteral(".flv"), QStringLiteral("Funny clip 4pm.flv")},
        {QStringLiteral("a\u061Cb\u200E\u200Fc\u202A\u202B\u202C\u202D\u202Ed\u2066\u2067\u2068\u2069"),
         QString(), QStringLiteral("abcd")},
        {QStringLiteral("\u202E.hidden"), QString(), QStringLiteral("hidden")},
    };
    // On failure, the base is printed so the row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(safeFileName(c.base, c.extension), c.name) << c.base.toStdString();
    // A NUL inside the text becomes a space, as the tab and the \x01 in the table do.
    EXPECT_EQ(safeFileName(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QStringLiteral("a b"));
}

TEST(SafeFileName, KeepsWithin255BytesWithTheExtensionWhole)
{
    // With 300 'x' and ".mpeg", the base is cut to 250 so that the total is exactly 255.
    const QString longAscii(300, QLatin1Char('x'));
    EXPECT_EQ(safeFileName(longAscii, QStringLiteral(".mpeg")).toUtf8().size(), 255);
    EXPECT_TRUE(safeFileName(longAscii, QStringLiteral(".mpeg")).endsWith(QStringLiteral(".mpeg")));

    // Three bytes each: never a character cut in half.
    const QString euros(200, QChar(0x20AC));
    const QByteArray utf8 = safeFileName(euros, QStringLiteral(".flv")).toUtf8();
    EXPECT_LE(utf8.size(), 255);
    EXPECT_EQ((utf8.size() - 4) % 3, 0);
    EXPECT_EQ(QString::fromUtf8(utf8).toUtf8(), utf8);

    // A character outside the basic plane is two UTF-16 units and four bytes.
    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji += QString::fromUcs4(U"\U0001F600");
    // With 251 bytes left after ".mp4", at most 62 emoji (248 bytes) fit. An even UTF-16 length
    // and no U+FFFD show that no surrogate pair was split.
    const QString name = safeFileName(emoji, QStringLiteral(".mp4"));
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_FALSE(name.contains(QChar(0xFFFD)));
    EXPECT_EQ(name.size() % 2, 0);
}

TEST(SafeFileName, JoinsFolderAndNameWithOneSeparator)
{
    EXPECT_EQ(pathInFolder(QStringLiteral("/home/a"), QStringLiteral("x.flv")), QStringLiteral("/home/a/x.flv"));
    // A root folder must not give "//x.flv".
    EXPECT_EQ(pathInFolder(QStringLiteral("/"), QStringLiteral("x.flv")), QStringLiteral("/x.flv"));
}

}  // namespace
}  // namespace lumetta
