// Add while the user does other things: the wait window's Stop, and the
// commands that must not change the list during a grab.
#include <QAction>
#include <QToolButton>
#include <thread>

#include "add_link_fixture.h"
#include "grab/grab_thread.h"
#include "grab/ui/wait_form.h"

namespace lumetta::test {
namespace {

// A page whose headers come only when the client has left (or after a minute).
TestResponse pageThatNeverComes()
{
    TestResponse page = TestResponse::text(VideoPage().html());
    // Sixty seconds is longer than any test here waits, so the page request ends only by being
    // stopped or by the client leaving.
    page.delayHeaders = 60s;
    return page;
}

// Adds to AddLinkTest a way to press the wait window's Stop at a chosen stage of a grab.
class AddStopTest : public AddLinkTest {
protected:
    // Presses the wait window's Stop once the server has received `requests` requests.
    void pressStopAtRequest(qsizetype requests)
    {
        // The press is tied to how many requests the server has received: with 1 it falls while
        // the page request is still open, and with 2 while the probe is open, as the tests below
        // use it.
        whenTrue([this, requests] { return server_.requests().size() >= requests; },
                 [this] {
                     // Read before the click, because the tests expect the wait window to be
                     // hidden afterwards; this proves Stop was really on screen when pressed.
                     stopWasVisible_ = windows_->_waitForm->isVisible();
                     windows_->_waitForm->Stop1AdvToolButton->click();
                 });
    }

    // Stays false if the press never happened, so a test checking it also catches a press that
    // came too late or not at all.
    bool stopWasVisible_ = false;
};

TEST_F(AddStopTest, StopDuringThePageRequestEndsTheFlowWithoutARow)
{
    server_.route("/73055", pageThatNeverComes());
    T_mainForm& form = start();
    pressStopAtRequest(1);

    // The checks below rely on add having returned after the stop, with the page request still
    // unanswered.
    add(QStringLiteral("https://www.lumetta.com/73055"));

    EXPECT_TRUE(stopWasVisible_);
    // The stop path asks the waits service for a single pause of 10000 ms, which waits_ records.
    EXPECT_EQ(waits_.slept, QList<int>{10000});
    EXPECT_FALSE(windows_->_waitForm->isVisible());
    EXPECT_EQ(form.items().count(), 0);
    EXPECT_TRUE(form.AddAdvToolButton->isEnabled());

    // Whatever the grab still does on its way out changes nothing.
    ASSERT_TRUE(waitUntil([&] { return workersDone(); }));
    EXPECT_EQ(form.items().count(), 0);
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
    // The stop ended the request under way; no probe followed.
    server_.waitUntilIdle();
    // Only the page request ever reached the server; a grab that went on would show a second
    // request here, the probe.
    EXPECT_EQ(server_.requests().size(), 1);
}

TEST_F(AddStopTest, AStoppedGrabDisturbsNeitherTheNextJobNorItsWait)
{
    server_.route("/slow", pageThatNeverComes());
    VideoPage page;
    page.title = QStringLiteral("Second");
    // serveVideo sets up the page and a 5000-byte stream; routing /73055 again afterwards gives
    // the page its 2500 ms header delay while the stream stays as serveVideo set it.
    serveVideo("/73055", page, 5000);
    // The second page comes late enough for the first grab to end meanwhile.
    TestResponse delayed = TestResponse::text(page.html());
    delayed.delayHeaders = 2500ms;
    server_.route("/73055", delayed);
    T_mainForm& form = start();

    pressStopAtRequest(1);
    add(QStringLiteral("https://www.lumetta.com/slow"));
    // The stopped grab left no row before the second Add begins.
    ASSERT_EQ(form.items().count(), 0);

    add(QStringLiteral("https://www.lumetta.com/73055"));

    // The first grab ends while the second one waits, and it must neither show a box, nor add a
    // row, nor close the second wait early.
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
    ASSERT_EQ(form.items().count(), 1);
    const TItem& job = form.items().at(0);
    EXPECT_EQ(job.title, QStringLiteral("Second"));
    EXPECT_EQ(job.views, QStringLiteral("12,345"));
    EXPECT_EQ(job.link, QStringLiteral("https://www.lumetta.com/73055"));
    EXPECT_EQ(job.url, streamUrl(page.stream720));
    EXPECT_EQ(job.size, 5000);
    // 5000 bytes shows as 5 Kb, so sizes are divided by 1000, not by 1024.
    EXPECT_EQ(cell(0, JobList::kSize), QStringLiteral("5 Kb"));
}

TEST_F(AddStopTest, StopDuringTheProbeKeepsTheJobWithItsTitle)
{
    VideoPage page;
    serveVideo("/73055", page);
    TestResponse stream;
    stream.generatedSize = 1000;
    // The stream's headers are held back a minute, so the probe is still open when Stop is pressed
    // at the second request.
    stream.delayHeaders = 60s;
    server_.route(page.stream720, stream);
    T_mainForm& form = start();
    pressStopAtRequest(2);

    add(QStringLiteral("https://www.lumetta.com/73055"));

    ASSERT_EQ(form.items().count(), 1);
    const TItem& job = form.items().at(0);
    EXPECT_EQ(job.title, QStringLiteral("My clip"));
    EXPECT_EQ(job.favorited, QStringLiteral("87%"));
    EXPECT_EQ(job.url, streamUrl(page.stream720));
    // With the probe cut off the size stays 0, yet the row is Ready and keeps the page's title,
    // rating and stream address.
    EXPECT_EQ(job.size, 0);
    EXPECT_EQ(job.status, kStatusReady);
    EXPECT_EQ(cell(0, JobList::kSize), QStringLiteral("0 b"));
    ASSERT_TRUE(waitUntil([&] { return workersDone(); }));
    // Nothing the stopped probe does later fills in the size.
    EXPECT_EQ(form.items().at(0).size, 0);
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
}

// Stop's pause as the program has it: the UI thread handles nothing
// meanwhile. Here it lasts until the grab has ended.
class BlockingWaits : public UiWaits {
public:
    // Records the pause, then polls until every 10 ms and blocks the calling thread as a real
    // sleep would; with no until set it returns at once.
    void sleepMs(int milliseconds) override
    {
        slept.append(milliseconds);
        // The 30 s limit keeps a grab that never finishes from hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (until && !until() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
    }
    std::function<bool()> until;
    QList<int> slept;
};

TEST_F(AddStopTest, AGrabThatEndsDuringStopsPauseLeavesAFilledJob)
{
    BlockingWaits waits;
    // Set before start() so that the form built there uses the blocking waits.
    services_.waits = &waits;
    VideoPage page;
    page.title = QStringLiteral("Finished meanwhile");
    serveVideo("/73055", page, 3 * 1024 * 1024);
    TestResponse delayed = TestResponse::text(page.html());
    // 300 ms is short next to the 10 s pause, so the grab can finish while Stop's pause holds the
    // UI thread.
    delayed.delayHeaders = 300ms;
    server_.route("/73055", delayed);
    T_mainForm& form = start();
    // The pause ends as soon as the form has a grab thread and that thread has finished.
    waits.until = [&form] { return form.grab_thread() && form.grab_thread()->isFinished(); };
    pressStopAtRequest(1);

    add(QStringLiteral("https://www.lumetta.com/73055"));

    EXPECT_EQ(waits.slept, QList<int>{10000});
    // The grab finished before Stop took effect, so its full result is kept as a row rather than
    // dropped.
    ASSERT_EQ(form.items().count(), 1);
    const TItem& job = form.items().at(0);
    EXPECT_EQ(job.title, QStringLiteral("Finished meanwhile"));
    EXPECT_EQ(job.views, QStringLiteral("12,345"));
    EXPECT_EQ(job.url, streamUrl(page.stream720));
    EXPECT_EQ(job.size, 3 * 1024 * 1024);
    // 3 * 1024 * 1024 = 3145728 bytes; divided by 1000000 and given two decimals, this shows as
    // 3.15 Mb.
    EXPECT_EQ(cell(0, JobList::kSize), QStringLiteral("3.15 Mb"));
    EXPECT_FALSE(windows_->_waitForm->isVisible());
}

TEST_F(AddStopTest, AddAndRemoveWaitWhileAPageIsGrabbed)
{
    VideoPage first;
    first.title = QStringLiteral("First");
    serveVideo("/1", first);
    VideoPage second;
    second.title = QStringLiteral("Second");
    TestResponse delayed = TestResponse::text(second.html());
    delayed.delayHeaders = 1s;
    server_.route("/2", delayed);
    T_mainForm& form = start();
    add(QStringLiteral("https://www.lumetta.com/1"));
    ASSERT_EQ(form.items().count(), 1);
    ASSERT_EQ(form.selectedRow(), 0);
    ASSERT_TRUE(form.RemoveAdvToolButton->isEnabled());
    // Requests so far; one more marks the moment the second page request is open.
    const qsizetype before = server_.requests().size();

    // Each default is the opposite of the value the test expects, so a check that never ran cannot
    // pass by chance.
    struct {
        bool seen = false;
        bool add = true, remove = true, removeItem = true, start = false;
        int jobs = 0;
        int boxes = -1;
    } during;
    // Runs while the second page is held back for 1 s, that is, in the middle of its grab.
    whenTrue([&] { return server_.requests().size() > before; }, [&] {
        during.seen = true;
        during.add = form.AddAdvToolButton->isEnabled();
        during.remove = form.RemoveAdvToolButton->isEnabled();
        during.removeItem = form.Remove1->isEnabled();
        during.start = form.StartAdvToolButton->isEnabled();
        // Pressed anyway (Enter in the link box, a queued click): nothing happens.
        form.LinkAdvLUEdit->setText(QStringLiteral("https://www.lumetta.com/3"));
        form.AddAdvToolButtonClick();
        form.RemoveAdvToolButtonClick();
        // 2 means the first row plus the job under grab: the third address was not added and
        // nothing was removed.
        during.jobs = form.items().count();
        during.boxes = int(boxes_.shown.size());
    });

    add(QStringLiteral("https://www.lumetta.com/2"));

    ASSERT_TRUE(during.seen);
    EXPECT_FALSE(during.add);
    EXPECT_FALSE(during.remove);
    EXPECT_FALSE(during.removeItem);
    // Start stays usable because the first row, which is not being grabbed, is still selected and
    // ready.
    EXPECT_TRUE(during.start) << "the other rows' commands stay usable";
    EXPECT_EQ(during.jobs, 2);
    EXPECT_EQ(during.boxes, 0);

    ASSERT_EQ(form.items().count(), 2);
    EXPECT_EQ(cell(0, JobList::kVideo), QStringLiteral("First"));
    EXPECT_EQ(cell(1, JobList::kVideo), QStringLiteral("Second"));
    EXPECT_TRUE(form.AddAdvToolButton->isEnabled());
    EXPECT_TRUE(form.RemoveAdvToolButton->isEnabled());
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
}

}  // namespace
}  // namespace lumetta::test
