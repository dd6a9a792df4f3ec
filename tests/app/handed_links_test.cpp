// Links handed to the window from outside (the command line, a later start):
// each goes through Add as if typed, one after another, never inside a flow
// or under a box the user has yet to answer.
#include <QDialog>

#include "add_link_fixture.h"

namespace lumetta::test {
namespace {

class HandedLinksTest : public AddLinkTest {
protected:
    // Pages "/1", "/2", ... titled "Video 1", "Video 2", ...
    void serveVideos(int count)
    {
        for (int n = 1; n <= count; ++n) {
            VideoPage page;
            page.title = QStringLiteral("Video %1").arg(n);
            serveVideo("/" + QByteArray::number(n), page);
        }
    }
    static QString link(int n) { return QStringLiteral("https://www.lumetta.com/%1").arg(n); }

    bool settled() { return !form().controller().listHeld() && !windows_->_waitForm->isVisible(); }
    QStringList titles()
    {
        QStringList shown;
        for (int row = 0; row < form().items().count(); ++row)
            shown.append(cell(row, JobList::kVideo));
        return shown;
    }
};

TEST_F(HandedLinksTest, EachIsAddedInItsTurnWithTheSameRefusals)
{
    serveVideos(2);
    start();
    form().addLinks({link(1), QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk"), link(2), link(1)});
    ASSERT_TRUE(waitUntil([&] { return titles().size() == 2 && boxes_.shown.size() == 2 && settled(); }));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Video 1"), QStringLiteral("Video 2")}));
    EXPECT_EQ(boxes_.texts(), QStringList(2, QStringLiteral("No video to download or link already in list")));
    // The last one went through the link box as a typed one does.
    EXPECT_EQ(form().LinkAdvLUEdit->text(), link(1));
}

TEST_F(HandedLinksTest, ALinkHandedInDuringAnAddWaitsForIt)
{
    serveVideos(2);
    VideoPage slow;
    slow.title = QStringLiteral("Slow");
    TestResponse delayed = TestResponse::text(slow.html());
    delayed.delayHeaders = 1s;
    server_.route("/slow", delayed);
    start();

    int jobsWhenHandedIn = -1;
    whenTrue([&] { return !server_.requests().isEmpty(); }, [&] {
        form().addLinks({link(1), link(2)});
        jobsWhenHandedIn = form().items().count();
    });
    add(QStringLiteral("https://www.lumetta.com/slow"));
    // The flow that was running ended with its own job, untouched.
    EXPECT_EQ(jobsWhenHandedIn, 1);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Slow")});

    ASSERT_TRUE(waitUntil([&] { return titles().size() == 3 && settled(); }));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Slow"), QStringLiteral("Video 1"), QStringLiteral("Video 2")}));
    EXPECT_TRUE(boxes_.shown.isEmpty()) << qPrintable(boxes_.texts().join(u'|'));
}

TEST_F(HandedLinksTest, ALinkWaitsUntilTheOpenBoxIsAnswered)
{
    serveVideos(1);
    start();
    QDialog box(&form());
    box.setWindowModality(Qt::ApplicationModal);
    box.show();

    form().addLinks({link(1)});
    QTest::qWait(500);
    EXPECT_TRUE(server_.requests().isEmpty());
    EXPECT_TRUE(form().items().isEmpty());

    box.accept();
    ASSERT_TRUE(waitUntil([&] { return titles().size() == 1 && settled(); }));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Video 1")});
}

TEST_F(HandedLinksTest, NothingIsAddedOnceTheProgramIsClosing)
{
    serveVideos(1);
    start();
    form().addLinks({link(1)});
    form().ExitAdvToolButtonClick();
    QTest::qWait(500);
    EXPECT_TRUE(server_.requests().isEmpty());
    EXPECT_TRUE(form().items().isEmpty());
}

}  // namespace
}  // namespace lumetta::test
