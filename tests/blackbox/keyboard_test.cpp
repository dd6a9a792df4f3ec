// The keys of the main window, and what a screen reader finds of every
// control: a name and what it does.
#include <QSet>

#include "blackbox/road.h"

namespace lumetta::blackbox {
namespace {

// Every test serves its page at this path; the first test routes it to a slow answer, and the
// other tests offer a video there.
const QByteArray kPage = "/73055";
// The leading ^ is for waitForWindow, while window() below is given the bare prefix with no ^.
const QString kProxyWindow = QStringLiteral("^_proxyForm");
const QString kDownloadSettingsWindow = QStringLiteral("^Download Settings");

// Each test starts the program itself, usually with startProgram(), after it has set up the site's
// answers.
class KeyboardTest : public RoadTest {
protected:
    // The controls of `window` a screen reader cannot say both a name and a
    // description of, each as its role and what it has.
    static QStringList unnamedControls(const AccessibleNode& window)
    {
        // Only these roles count as controls, and only those that also have the "showing" state,
        // so hidden widgets are skipped.
        static const QSet<QString> controls{QStringLiteral("push button"), QStringLiteral("check box"),
                                            QStringLiteral("combo box"),   QStringLiteral("text"),
                                            QStringLiteral("entry"),       QStringLiteral("password text"),
                                            QStringLiteral("table"),       QStringLiteral("toggle button"),
                                            QStringLiteral("spin box")};
        QStringList unnamed;
        for (const AccessibleNode* node : window.findAll([&](const AccessibleNode& n) {
                 return controls.contains(n.role) && n.has(QStringLiteral("showing"));
             })) {
            // A control fails if either its name or its description is empty. A button named "Add"
            // with no description gives the entry `push button "Add" ()`.
            if (node->name.isEmpty() || node->description.isEmpty())
                unnamed.append(node->role + QStringLiteral(" \"") + node->name + QStringLiteral("\" (")
                               + node->description + QLatin1Char(')'));
        }
        // An empty list means every shown control passed. Tests compare it with QStringList(), so
        // a failure prints the offenders.
        return unnamed;
    }
    // The program's window whose name begins with `name`, once it is in the tree.
    AccessibleNode window(const QString& name) const
    {
        // If no window matches within 10 s, the result of waitFor is not checked, so a
        // default-constructed node comes back.
        AccessibleNode found;
        waitFor([&] {
            for (const AccessibleNode& candidate : programWindows()) {
                // A prefix match, taken from the first window that has it in programWindows()
                // order.
                if (candidate.name.startsWith(name)) {
                    found = candidate;
                    return true;
                }
            }
            return false;
        }, 10s);
        return found;
    }
    // Gives an empty string both when the box is not in the tree and when it holds no text.
    QString linkBoxText() const
    {
        const std::optional<AccessibleNode> box = controlAt(mainWindow(), place::kLinkBox);
        return box ? box->text : QString();
    }
};

// The slow page is routed before the program starts. Its headers come only after 60 s, so the wait
// window at the end stays up long enough to be read.
TEST_F(KeyboardTest, EveryControlHasANameAndADescriptionForScreenReaders)
{
    test::TestResponse slowPage = test::TestResponse::text("<html></html>");
    slowPage.delayHeaders = 60s;
    site_.server().route(kPage, slowPage);
    startProgram();
    const AccessibleNode main = window(expectedMainTitle());
    // At least 11 push buttons must be in the tree, so a mostly empty tree cannot pass the unnamed
    // check.
    EXPECT_GE(main.findAll([](const AccessibleNode& n) { return n.role == u"push button"; }).size(), 11);
    EXPECT_EQ(unnamedControls(main), QStringList());
    const struct {
        QPoint at;
        const char* name;
    } named[] = {{place::kLinkBox, "Link"}, {place::kSaveFolder, "Save To"}, {place::kSaveFolderBrowse, "Select Directory"}};
    for (const auto& n : named) {
        const std::optional<AccessibleNode> control = controlAt(mainWindow(), n.at);
        EXPECT_EQ(control ? control->name : QString(), QString::fromUtf8(n.name));
    }

    // A click on the list first, so the shortcut reaches the main window rather than the link box.
    clickMain(place::kFirstRow);
    pressKeys(QStringLiteral("ctrl+p"));
    ASSERT_TRUE(waitForWindow(kProxyWindow, 5s));
    EXPECT_EQ(unnamedControls(window(QStringLiteral("_proxyForm"))), QStringList());
    // The proxy window is closed before Ctrl+D, so only one dialog is open at a time.
    closeByCloseBox(*waitForWindow(kProxyWindow));
    clickMain(place::kFirstRow);
    pressKeys(QStringLiteral("ctrl+d"));
    ASSERT_TRUE(waitForWindow(kDownloadSettingsWindow, 5s));
    const AccessibleNode settings = window(QStringLiteral("Download Settings"));
    // Exactly one spin box must be there. The tree dump is printed if not.
    EXPECT_EQ(settings.findAll([](const AccessibleNode& n) { return n.role == u"spin box"; }).size(), 1u)
        << qPrintable(settings.dump());
    EXPECT_EQ(unnamedControls(settings), QStringList());
    closeByCloseBox(*waitForWindow(kDownloadSettingsWindow));

    // The wait window, while a page is slow to come.
    addLink(kPage);
    // Appears because the page's headers are held back for 60 s.
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Please Wait"), 10s));
    const AccessibleNode wait = window(QStringLiteral("Please Wait"));
    // The first push button in the wait window is taken to be the stop button.
    const AccessibleNode* stop = wait.find([](const AccessibleNode& n) { return n.role == u"push button"; });
    ASSERT_NE(stop, nullptr) << qPrintable(wait.dump());
    EXPECT_EQ(stop->name, QStringLiteral("Stop"));
    EXPECT_FALSE(stop->description.isEmpty());
}

TEST_F(KeyboardTest, DeleteRemovesTheSelectedRow)
{
    site_.offerVideo(kPage);
    startProgram();
    addLink(kPage);
    // The ASSERT ends the test if the row never shows, because the Delete key would then have
    // nothing to act on.
    ASSERT_TRUE(waitFor([&] { return listRows().size() == 1; })) << "no row";
    selectFirstRow();
    pressKeys(QStringLiteral("Delete"));
    EXPECT_TRUE(waitFor([&] { return listRows().isEmpty(); })) << qPrintable(firstRow().join(u'|'));
}

TEST_F(KeyboardTest, EnterOnAFinishedRowPlaysItsVideo)
{
    site_.offerVideo(kPage);
    startProgram();
    turnAutostartOn();
    addLink(kPage);
    // Column 2 is the progress cell. A download gets up to 60 s to reach "100%".
    ASSERT_TRUE(waitFor([&] { return firstRow().value(2) == QLatin1String("100%"); }, 60s))
        << qPrintable(firstRow().join(u'|'));
    selectFirstRow();
    pressKeys(QStringLiteral("Return"));
    // The opener must have been called exactly once, with the saved file's full path.
    EXPECT_TRUE(waitFor([&] { return openerCalls() == QStringList{documents() + QStringLiteral("/My clip.flv")}; }))
        << qPrintable(openerCalls().join(u'\n'));
}

TEST_F(KeyboardTest, CtrlVOutsideTheLinkBoxPutsTheClipboardsLinkThereAndEnterAddsIt)
{
    site_.offerVideo(kPage);
    startProgram();
    // A secure link, which the program does not take by itself on coming back.
    const QString link = QStringLiteral("https://www.lumetta.com") + QString::fromLatin1(kPage);
    // Plain words first: pasting them outside the box must leave the box empty.
    setClipboard(QStringLiteral("some words"));
    ASSERT_TRUE(controlAt(mainWindow(), place::kLinkBox)) << "the link box is not in the tree";
    clickMain(place::kFirstRow);
    pressKeys(QStringLiteral("ctrl+v"));
    // Given the moment a paste would take to land.
    waitFor([&] { return !linkBoxText().isEmpty(); }, 2s);
    EXPECT_TRUE(linkBoxText().isEmpty()) << qPrintable(linkBoxText());

    // The trailing newline must not reach the box: the wait below expects the link without it.
    setClipboard(link + QLatin1Char('\n'));
    clickMain(place::kFirstRow);
    pressKeys(QStringLiteral("ctrl+v"));
    EXPECT_TRUE(waitFor([&] { return linkBoxText() == link; }, 5s)) << qPrintable(linkBoxText());
    pressKeys(QStringLiteral("Return"));
    // Exactly one request for the page, so Enter added the link once.
    EXPECT_TRUE(waitFor([&] { return site_.requestsFor(kPage).size() == 1; })) << "the page was not asked for";
}

}  // namespace
}  // namespace lumetta::blackbox
