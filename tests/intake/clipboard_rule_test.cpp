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

}  // namespace
}  // namespace lumetta
