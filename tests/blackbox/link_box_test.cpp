// The link box as a user fills it: typed, pasted, or taken from the
// clipboard when the program becomes active.
#include "blackbox/desktop.h"
#include "blackbox/primary_site.h"

namespace lumetta::blackbox {
namespace {

const QByteArray kPage = "/73055";

template <typename Desktop>
class TypedLinkTest : public Desktop {
protected:
    // Whatever the focus did before, a typed link is exactly the link: its
    // page is asked for and no box says otherwise. On a bare X server the
    // box already has the focus when the user clicks into it.
    void typedLinkIsTheLink()
    {
        PrimarySite site;
        site.offerVideo(kPage);
        this->startProgram();
        this->clickMain(place::kLinkBox);
        this->typeText(PrimarySite::link(kPage));
        // Typed text is black, not the prompt's grey.
        EXPECT_LT(this->darkestLevel(this->mainWindow(), QRect(40, 40, 300, 12)), 40);
        this->pressKeys(QStringLiteral("Return"));
        EXPECT_TRUE(waitFor([&] { return site.requestsFor(kPage).size() == 1; })) << "the page was not asked for";
        EXPECT_TRUE(this->visibleWindows(QStringLiteral("^Error")).isEmpty());
    }
};
using LinkBoxTest = TypedLinkTest<DesktopTest>;
using BareLinkBoxTest = TypedLinkTest<BareDesktopTest>;

TEST_F(LinkBoxTest, ATypedLinkIsExactlyTheLink)
{
    typedLinkIsTheLink();
}

TEST_F(BareLinkBoxTest, ATypedLinkIsExactlyTheLinkWithoutAWindowManager)
{
    typedLinkIsTheLink();
}

TEST_F(LinkBoxTest, ALinkOnTheClipboardIsTakenWhenTheProgramBecomesActive)
{
    PrimarySite site;
    site.offerVideo(kPage);
    startProgram();
    setClipboard(PrimarySite::link(kPage));
    comeBackFromAnotherProgram();
    clickMain(place::kAdd);
    EXPECT_TRUE(waitFor([&] { return site.requestsFor(kPage).size() == 1; })) << "the page was not asked for";
    EXPECT_TRUE(visibleWindows(QStringLiteral("^Error")).isEmpty());
}

TEST_F(LinkBoxTest, AnHttpsLinkOnTheClipboardIsNotTaken)
{
    PrimarySite site;
    site.offerVideo(kPage);
    startProgram();
    setClipboard(QStringLiteral("https://www.lumetta.com/73055"));
    comeBackFromAnotherProgram();
    clickMain(place::kAdd);
    // An empty box adds nothing: the refusal, and no request.
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Error")));
    EXPECT_EQ(boxText(), QStringLiteral("No video to download or link already in list"));
    EXPECT_TRUE(site.server().requests().isEmpty());
}

}  // namespace
}  // namespace lumetta::blackbox
