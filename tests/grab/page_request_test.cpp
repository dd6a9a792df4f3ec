/*
 * Checks that pageAddress turns a pasted link into the address actually requested: http in any
 * case and a missing scheme both become https, while any other scheme, and everything after the
 * scheme, is kept as it was.
 */
#include <gtest/gtest.h>

#include "grab/page_request.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

TEST(PageAddress, AsksForThePageOverHttps)
{
    const struct {
        const char* link;
        const char* requested;
    } cases[] = {
        {"http://www.lumetta.com/73055", "https://www.lumetta.com/73055"},
        {"HTTP://www.lumetta.com/73055", "https://www.lumetta.com/73055"},
        {"https://www.lumetta.com/73055", "https://www.lumetta.com/73055"},
        {"www.lumetta.com/73055", "https://www.lumetta.com/73055"},
        // Another scheme is left for the request to refuse.
        {"ftp://www.lumetta.com/73055", "ftp://www.lumetta.com/73055"},
        // Only the scheme changes.
        {"http://www.lumetta.com/v?next=http://x", "https://www.lumetta.com/v?next=http://x"},
    };
    // Streaming the input link names the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(pageAddress(QString::fromLatin1(c.link)), QString::fromLatin1(c.requested)) << c.link;
}

}  // namespace
}  // namespace lumetta
