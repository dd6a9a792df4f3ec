#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include "intake/clipboard_rule.h"

namespace lumetta {
namespace {

QString httpOfLength(int length)
{
    QString text = QStringLiteral("http://");
    return text + QString(length - text.size(), QLatin1Char('a'));
}

TEST(ClipboardRule, TakesShortPlainHttpAddressesOnly)
{
    EXPECT_TRUE(isClipboardLink(QStringLiteral("http://www.lumetta.com/73055")));
    EXPECT_TRUE(isClipboardLink(QStringLiteral("http://")));
    EXPECT_TRUE(isClipboardLink(httpOfLength(254)));
    EXPECT_FALSE(isClipboardLink(httpOfLength(255)));
    EXPECT_FALSE(isClipboardLink(QStringLiteral("https://www.lumetta.com/73055")));
    EXPECT_FALSE(isClipboardLink(QStringLiteral(" http://www.lumetta.com/73055")));
    EXPECT_FALSE(isClipboardLink(QStringLiteral("HTTP://www.lumetta.com/73055")));
    EXPECT_FALSE(isClipboardLink(QString()));
    EXPECT_FALSE(isClipboardLink(QStringLiteral("http:/")));
}

struct PastedText {
    const char* text;
    const char* link;  // "" when the text holds no link
};

// The scheme is matched in any case and kept as given, and only surrounding blanks are removed;
// text around the address, a second address, an inner space or an empty host all give an empty
// result.
TEST(WebLink, TakesOneHttpOrHttpsAddressWithAHost)
{
    const PastedText cases[] = {
        {"http://www.lumetta.com/73055", "http://www.lumetta.com/73055"},
        {"https://www.lumetta.com/73055", "https://www.lumetta.com/73055"},
        {"HTTPS://www.lumetta.com/73055", "HTTPS://www.lumetta.com/73055"},
        {"  https://www.lumetta.com/73055\n", "https://www.lumetta.com/73055"},
        {"https://www.lumetta.com/watch?v=a%20b&t=1", "https://www.lumetta.com/watch?v=a%20b&t=1"},
        {"", ""},
        {"   ", ""},
        {"www.lumetta.com/73055", ""},
        {"ftp://www.lumetta.com/73055", ""},
        {"file:///home/me/clip.flv", ""},
        {"javascript:alert(1)", ""},
        {"https://", ""},
        {"https:///73055", ""},
        {"the video https://www.lumetta.com/73055", ""},
        {"https://www.lumetta.com/1\nhttps://www.lumetta.com/2", ""},
        {"https://www.lumetta.com/a b", ""},
    };
    for (const PastedText& c : cases)
        EXPECT_EQ(webLink(QString::fromUtf8(c.text)), QString::fromUtf8(c.link)) << c.text;
}

TEST(WebLink, ADropGivesTheWebAddressesOfItsUriListElseItsText)
{
    QMimeData linkDrag;
    linkDrag.setUrls({QUrl(QStringLiteral("https://www.lumetta.com/1")), QUrl(QStringLiteral("file:///tmp/x.flv")),
                      QUrl(QStringLiteral("http://www.lumetta.com/watch?v=a b"))});
    // Not used, because the drop has a URL list.
    linkDrag.setText(QStringLiteral("https://www.lumetta.com/ignored"));
    // The file address is left out, and the space in the last address comes back as %20, as QUrl
    // encodes it.
    EXPECT_EQ(webLinks(linkDrag), (QStringList{QStringLiteral("https://www.lumetta.com/1"),
                                                   QStringLiteral("http://www.lumetta.com/watch?v=a%20b")}));

    QMimeData fileDrag;
    fileDrag.setUrls({QUrl(QStringLiteral("file:///tmp/x.flv"))});
    fileDrag.setText(QStringLiteral("/tmp/x.flv"));
    EXPECT_TRUE(webLinks(fileDrag).isEmpty());

    QMimeData textDrag;
    textDrag.setText(QStringLiteral(" https://www.lumetta.com/73055 "));
    EXPECT_EQ(webLinks(textDrag), QStringList{QStringLiteral("https://www.lumetta.com/73055")});

    QMimeData wordsDrag;
    wordsDrag.setText(QStringLiteral("some words"));
    EXPECT_TRUE(webLinks(wordsDrag).isEmpty());
}

}  // namespace
}  // namespace lumetta
