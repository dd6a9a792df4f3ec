// The jobs controller without any window: adding, starting, stopping and
// removing jobs, with real downloads from the loopback TLS server, and the
// list it keeps between runs.
#include <QFile>
#include <QSignalSpy>
#include <vector>

#include "jobs/fmt_file_size.h"
#include "jobs/job_controller_fixture.h"
#include "jobs/job_texts.h"
#include "support/full_disk.h"

namespace lumetta::test {
namespace {

// Writes five jobs straight into the store in states a previous run could leave, then starts a
// controller over that file. A job left downloading or queued comes back Ready with its progress
// text kept, and the downloaded flag survives. Finished stays finished, ids follow list order from
// 0, and the commands offered follow the status.
TEST_F(JobControllerTest, JobsComeBackInTheirOrderAsTheyWereLeftButNoneRunning)
{
    {
        // The store's lifetime ends with this block, before the controller opens the same file.
        JobStore store(listPath());
        store.open();
        const struct {
            const char* title;
            int32_t status;
            bool downloaded;
            const char* progress;
        } left[] = {
            {"cut off while downloading", kStatusDownloading, false, "37%"},
            {"cut off while converting", kStatusDownloading, true, "12%"},
            {"finished", kStatusFinished, false, "100%"},
            {"failed", kStatusReady, false, "Failed"},
            // Started again when the program ended, waiting for a place.
            {"queued", kStatusQueued, false, "37%"},
        };
        for (const auto& l : left) {
            TItem job;
            job.title = QString::fromLatin1(l.title);
            job.link = QStringLiteral("http://www.lumetta.com/") + job.title;
            job.size = 3 * kMiB;
            job.sizeText = QStringLiteral("3.15 Mb");
            job.status = l.status;
            job.downloaded = l.downloaded;
            job.progressText = QString::fromLatin1(l.progress);
            ASSERT_TRUE(store.save(job));
        }
    }

    startController();
    // An empty start problem means the file was read without trouble.
    EXPECT_TRUE(controller().takeStartProblem().isEmpty());
    ASSERT_EQ(jobs().count(), 5);
    ASSERT_EQ(jobs().rowCount(), 5);
    const struct {
        int32_t status;
        bool downloaded;
        const char* progress;
        CommandStates commands;
    } expected[] = {
        {kStatusReady, false, "37%", {.start = true, .remove = true}},
        {kStatusReady, true, "12%", {.start = true, .remove = true}},
        {kStatusFinished, false, "100%", {.remove = true, .play = true, .open = true}},
        {kStatusReady, false, "Failed", {.start = true, .remove = true}},
        {kStatusReady, false, "37%", {.start = true, .remove = true}},
    };
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const TItem& job = jobs().at(k);
        EXPECT_EQ(job.id, k);
        EXPECT_EQ(job.status, expected[k].status);
        EXPECT_EQ(job.downloaded, expected[k].downloaded);
        // Progress is read through the model, so this is the text the user sees in the cell.
        EXPECT_EQ(jobs().index(k, JobList::kProgress).data().toString(), QString::fromLatin1(expected[k].progress));
        EXPECT_EQ(jobs().index(k, JobList::kSize).data().toString(), QStringLiteral("3.15 Mb"));
        EXPECT_TRUE(controller().commandStates(k) == expected[k].commands);
    }
    // The Video column shows the job's title.
    EXPECT_EQ(jobs().index(2, JobList::kVideo).data().toString(), QStringLiteral("finished"));
    // Autostart is for new links: nothing runs.
    EXPECT_EQ(controller().workers().running(), 0);
}

// A link of the primary site is admitted as a job with server field 9 and no visible row.
// addGrabbedJob then either shows and saves it, or drops it when the grab found no title. A
// repeated link, another site and text that is not a link are all refused.
TEST_F(JobControllerTest, OnlyANewLinkOfThePrimarySiteIsAdmittedAndOnlyAGrabbedOneKept)
{
    startController();
    const QString link = QStringLiteral("http://www.lumetta.com/73055");
    EXPECT_TRUE(controller().admitLink(recogniseLink(link)));
    ASSERT_EQ(jobs().count(), 1);
    // Count 1 but rowCount 0: an admitted job stays out of the view until it is grabbed.
    EXPECT_EQ(jobs().rowCount(), 0);
    EXPECT_EQ(jobs().at(0).server, 9);
    // A grab that found no title drops the job; nothing is kept.
    EXPECT_FALSE(controller().addGrabbedJob(0, saveDir_.path()));
    EXPECT_EQ(jobs().count(), 0);
    EXPECT_TRUE(kept().isEmpty());

    // This job now holds the link, so the same link is refused below.
    addJob(QStringLiteral("73055"), server_.url("/unused"), 1000);
    const struct {
        const char* text;
    } refused[] = {{"http://www.lumetta.com/73055"}, {"http://www.youtube.com/watch?v=abc"}, {"not a link"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        EXPECT_FALSE(controller().admitLink(recogniseLink(QString::fromLatin1(r.text))));
        EXPECT_EQ(jobs().count(), 1);
    }
    // Kept with what Add chose: no save folder means Documents.
    addJob(QStringLiteral("second"), server_.url("/unused"), 1000);
    // The third job gets a hand-set title with characters cleanTitle drops: " third: part 1/2 " is
    // kept as "third part 12".
    jobs().new_item(9, QStringLiteral("http://www.lumetta.com/third"));
    jobs().update(2, [](TItem& job) { job.title = QStringLiteral(" third: part 1/2 "); });
    ASSERT_TRUE(controller().addGrabbedJob(5, QString()));
    // kept() reopens the file, so these checks see what was written, not the list in memory.
    const QList<TItem> list = kept();
    EXPECT_EQ(titlesOf(list), (QStringList{QStringLiteral("73055"), QStringLiteral("second"),
                                           QStringLiteral("third part 12")}));
    EXPECT_EQ(list.at(2).format, 5);
    EXPECT_EQ(list.at(2).saveto, QDir::homePath() + QStringLiteral("/Documents"));
    EXPECT_EQ(list.at(2).status, kStatusReady);
    EXPECT_EQ(list.at(2).progressText, QStringLiteral("0%"));
}

// Start and stop change the status in the file at once, not at the progress interval the fixture
// holds at an hour. A second run, with nothing held back, then finishes and saves the file under
// the title plus .flv.
TEST_F(JobControllerTest, StartStopAndTheEndOfADownloadAreWrittenWhenTheyHappen)
{
    constexpr qint64 kSize = 2 * kMiB;
    server_.route("/video.flv", TestResponse::pausing(kSize, kSize / 4, 3s));
    startController();
    const int k = addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);

    ASSERT_TRUE(controller().start(k));
    // Read back right after start, which shows the write is immediate.
    EXPECT_EQ(kept().value(0).status, kStatusDownloading);
    EXPECT_FALSE(controller().start(k)) << "a running job is not started twice";
    ASSERT_TRUE(waitForProgress(k, QStringLiteral("25%")));
    controller().stop(k);
    EXPECT_EQ(kept().value(0).status, kStatusReady);
    // Waits for the stopped worker to end before the route changes and the job starts again.
    ASSERT_TRUE(waitForDownloads());

    // This route lets the download run to the end.
    server_.route("/video.flv", TestResponse::pausing(kSize, -1, 0ms));
    ASSERT_TRUE(controller().start(k));
    ASSERT_TRUE(waitForDownloads());
    const TItem job = kept().value(0);
    EXPECT_EQ(job.status, kStatusFinished);
    EXPECT_EQ(job.filename, QStringLiteral("Clip.flv"));
    EXPECT_EQ(job.progressText, QStringLiteral("100%"));
    EXPECT_TRUE(savedFiles().contains(QStringLiteral("Clip.flv")));
}

// downloadEnded fires only for a run that ends on its own, never on Stop. It fires once for the
// finish and once for the failure. Each event carries the key that was in thread_id while the job
// ran.
TEST_F(JobControllerTest, ADownloadThatEndsByItselfIsToldAndItsLiveFiguresGoWithIt)
{
    constexpr qint64 kSize = 2 * kMiB;
    server_.route("/video.flv", TestResponse::pausing(kSize, kSize / 4, 3s));
    startController();
    std::vector<DownloadEnd> ended;
    QObject::connect(&controller(), &JobController::downloadEnded, [&](const DownloadEnd& end) { ended.push_back(end); });
    const int k = addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);

    // Running: figures from the start, unknown at first; stopped: none, and nothing told.
    ASSERT_TRUE(controller().start(k));
    // Fresh figures are all unknown, so the size cell reads ?/s.
    EXPECT_EQ(jobs().at(k).figures, TransferFigures{});
    EXPECT_EQ(jobs().index(k, JobList::kSize).data().toString(), QStringLiteral("?/s"));
    ASSERT_TRUE(waitForProgress(k, QStringLiteral("25%")));
    // The server pauses at a quarter, so bytesDone is 2 MiB / 4 = 524288.
    EXPECT_EQ(jobs().at(k).bytesDone, kSize / 4);
    controller().stop(k);
    EXPECT_FALSE(jobs().at(k).figures);
    ASSERT_TRUE(waitForDownloads());
    EXPECT_TRUE(ended.empty());

    server_.route("/video.flv", TestResponse::pausing(kSize, -1, 0ms));
    ASSERT_TRUE(controller().start(k));
    // The key is read while the job runs, so the end event can be checked against it.
    const uint32_t key = jobs().at(k).thread_id;
    ASSERT_TRUE(waitForDownloads());
    EXPECT_FALSE(jobs().at(k).figures);
    // Once the figures are gone, the size cell shows the file size again.
    EXPECT_EQ(jobs().index(k, JobList::kSize).data().toString(), FmtFileSize(kSize));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended.at(0).key, key);
    EXPECT_EQ(ended.at(0).title, QStringLiteral("Clip"));
    EXPECT_EQ(ended.at(0).filename, QStringLiteral("Clip.flv"));
    EXPECT_EQ(ended.at(0).outcome, DownloadOutcome::Finished);

    // No route is set for this path, so the download fails and reports Failed.
    const int gone = addJob(QStringLiteral("Gone"), server_.url("/missing.flv"), kSize);
    ASSERT_TRUE(controller().start(gone));
    ASSERT_TRUE(waitForDownloads());
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended.at(1).title, QStringLiteral("Gone"));
    EXPECT_EQ(ended.at(1).outcome, DownloadOutcome::Failed);
    EXPECT_FALSE(jobs().at(gone).figures);
}

// With the fixture's one-hour interval, progress reaches the file only through another write or
// beginClosing. After closing begins, start is refused and the job stays Ready.
TEST_F(JobControllerTest, ProgressIsHeldBackUntilItsTimeOrTheClose)
{
    constexpr qint64 kSize = 2 * kMiB;
    server_.route("/video.flv", TestResponse::pausing(kSize, kSize / 2, 30s));
    startController();
    const int k = addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);
    addJob(QStringLiteral("Other"), server_.url("/unused"), 1000);
    ASSERT_TRUE(controller().start(k));
    ASSERT_TRUE(waitForProgress(k, QStringLiteral("50%")));
    // The list shows 50%, but the file still has 0%: only the status write at start has happened.
    EXPECT_EQ(kept().value(0).progressText, QStringLiteral("0%"));

    // Closing writes it, and from then on nothing starts.
    controller().beginClosing();
    EXPECT_EQ(kept().value(0).progressText, QStringLiteral("50%"));
    EXPECT_TRUE(controller().isClosing());
    EXPECT_FALSE(controller().start(1));
    EXPECT_EQ(jobs().at(1).status, kStatusReady);
    // Stopped so the paused download does not keep a worker running into TearDown's wait.
    controller().stop(k);
}

// With a one-second interval, progress reaches the file without any other write.
TEST_F(JobControllerTest, ProgressIsWrittenOnItsOwnWithinAboutASecond)
{
    constexpr qint64 kSize = 2 * kMiB;
    server_.route("/video.flv", TestResponse::pausing(kSize, kSize / 2, 30s));
    startController(1s);
    const int k = addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);
    ASSERT_TRUE(controller().start(k));
    ASSERT_TRUE(waitForProgress(k, QStringLiteral("50%")));
    // qWaitFor runs the event loop, which lets the write timer fire while the file is polled.
    EXPECT_TRUE(QTest::qWaitFor([this] { return kept().value(0).progressText == u"50%"; }, kDownloadTimeoutMs));
    controller().stop(k);
}

// A rate-limited 16 MiB stream makes the download split into parts. The ranges text is written
// once, when it first becomes non-empty; later changes wait for flushProgress like the progress
// does. After a stop and a restart the file is complete and byte-exact, and the ranges are cleared
// once it finishes.
TEST_F(JobControllerTest, ThePartsADownloadInPartsLacksAreKeptLikeItsProgressAndStartGoesOnWithThem)
{
    // A server that holds each connection to 2 MB/s: the download splits.
    constexpr qint64 kSize = 16 * kMiB;
    TestResponse stream;
    stream.generatedSize = kSize;
    stream.etag = "\"v1\"";
    stream.bytesPerSecond = 2 * kMiB;
    server_.route("/video.flv", stream);
    startController();
    const int k = addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);
    ASSERT_TRUE(controller().start(k));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !jobs().at(k).ranges.isEmpty(); }, kDownloadTimeoutMs));
    // That the file is in parts is written before any part lands out of
    // order; how far each has come is held back with the progress.
    const QString first = kept().value(0).ranges;
    EXPECT_FALSE(first.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs().at(k).ranges != first; }, kDownloadTimeoutMs));
    // The list has moved on, but the file still holds the first ranges.
    EXPECT_EQ(kept().value(0).ranges, first);
    controller().flushProgress();
    EXPECT_EQ(kept().value(0).ranges, jobs().at(k).ranges);

    controller().stop(k);
    ASSERT_TRUE(waitForDownloads());
    controller().flushProgress();
    const TItem stopped = kept().value(0);
    EXPECT_EQ(stopped.ranges, jobs().at(k).ranges);
    EXPECT_EQ(stopped.bytesDone, jobs().at(k).bytesDone);
    // Bytes sent so far, so that what the second run fetches can be measured.
    const qint64 sentBefore = server_.bodyBytesSent("/video.flv");

    ASSERT_TRUE(controller().start(k));
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(kept().value(0).status, kStatusFinished);
    EXPECT_TRUE(kept().value(0).ranges.isEmpty());
    QFile file(saveDir_.filePath(QStringLiteral("Clip.flv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the joined parts with patternBytes over the whole size.
    EXPECT_TRUE(file.readAll() == patternBytes(0, kSize));
    // The second run fetched only what was missing, give or take what was
    // on its way when the first stopped.
    EXPECT_LT(server_.bodyBytesSent("/video.flv") - sentBefore, kSize - stopped.bytesDone + 4 * kMiB);
}

// Remove is refused while the job runs. After Stop it deletes only this job's partial file,
// leaving the other files in the folder and an empty list.
TEST_F(JobControllerTest, RemoveTakesTheJobsPartialFileWithItAndNothingElse)
{
    constexpr qint64 kSize = 2 * kMiB;
    server_.route("/video.flv", TestResponse::pausing(kSize, kSize / 4, 30s));
    startController();
    const QStringList others{QStringLiteral("Other.flv"), QStringLiteral("notes.txt")};
    for (const QString& name : others) {
        QFile file(saveDir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const int k = addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);
    ASSERT_TRUE(controller().start(k));
    ASSERT_TRUE(waitForProgress(k, QStringLiteral("25%")));
    // The two other files plus the job's partial file.
    ASSERT_EQ(savedFiles().size(), 3);
    EXPECT_FALSE(controller().remove(k)) << "a running job is not removed";

    // Stopped and removed at once: its download is still ending then.
    controller().stop(k);
    EXPECT_TRUE(controller().remove(k));
    ASSERT_TRUE(waitForDownloads());
    // savedFiles is sorted by name, and Other.flv sorts before notes.txt, matching the order of
    // others.
    EXPECT_EQ(savedFiles(), others);
    EXPECT_TRUE(kept().isEmpty());
}

// partialFilePath gives a path only for a job that is not finished and whose temporary name is a
// plain file name other than its final name. An empty name, a name that leaves the folder, or a
// folder name gives an empty result.
TEST_F(JobControllerTest, OnlyTheJobsOwnTemporaryNameInItsFolderCountsAsItsPartialFile)
{
    const auto job = [](int32_t status, const QString& filenamet) {
        TItem item;
        item.saveto = QStringLiteral("/home/ann/Videos");
        item.filename = QStringLiteral("Clip");
        item.filenamet = filenamet;
        item.status = status;
        return item;
    };
    const struct {
        const char* name;
        TItem job;
        QString partial;
    } cases[] = {
        {"ready", job(kStatusReady, QStringLiteral("abcdefgh.flv")), QStringLiteral("/home/ann/Videos/abcdefgh.flv")},
        {"finished", job(kStatusFinished, QStringLiteral("abcdefgh.flv")), {}},
        {"never started", job(kStatusReady, {}), {}},
        {"out of its folder", job(kStatusReady, QStringLiteral("../abcdefgh.flv")), {}},
        {"a folder", job(kStatusReady, QStringLiteral("..")), {}},
        {"the final name", job(kStatusReady, QStringLiteral("Clip")), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(partialFilePath(c.job), c.partial);
    }
}

// finishedFilePath joins folder and filename with exactly one separator, whether or not the folder
// already ends in one.
TEST_F(JobControllerTest, AFinishedFileIsFoundWithOneSeparator)
{
    startController();
    const struct {
        QString saveto;
        QString path;
    } cases[] = {
        {QStringLiteral("/home/user/Videos"), QStringLiteral("/home/user/Videos/clip.flv")},
        // A root-like folder already ends in its separator.
        {QStringLiteral("/"), QStringLiteral("/clip.flv")},
        {QStringLiteral("/media/stick/"), QStringLiteral("/media/stick/clip.flv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saveto.toStdString());
        TItem job;
        job.saveto = c.saveto;
        job.filename = QStringLiteral("clip.flv");
        job.status = kStatusFinished;
        // appendWithRow adds a visible row directly, so the job of each case is the last one in
        // the list.
        jobs().appendWithRow(job);
        EXPECT_EQ(controller().finishedFilePath(jobs().count() - 1), c.path);
    }
}

// Two writes fail on a full disk, but storeWriteFailed is emitted once, naming the list file, and
// the jobs stay in the view. When the disk has room again, writes resume without a signal. Only
// the third job is in the file, since the first two were never written.
TEST_F(JobControllerTest, AListThatCannotBeWrittenIsToldOnceAndTheJobsGoOn)
{
    startController();
    QSignalSpy told(&controller(), &JobController::storeWriteFailed);
    {
        FullDisk full;
        addJob(QStringLiteral("first"), server_.url("/unused"), 1000);
        addJob(QStringLiteral("second"), server_.url("/unused"), 1000);
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().first().toString().contains(listPath()));
    EXPECT_EQ(jobs().rowCount(), 2);
    // Once the disk has room again, changes are written again, and not told.
    addJob(QStringLiteral("third"), server_.url("/unused"), 1000);
    EXPECT_EQ(titlesOf(kept()), QStringList{QStringLiteral("third")});
    EXPECT_EQ(told.size(), 1);
}

// A file filled with bytes that are not a list makes the controller start empty. It reports one
// problem mentioning a path formed from the list path plus .broken-. takeStartProblem clears that
// problem, and new jobs are then written to a fresh list.
TEST_F(JobControllerTest, AListThatCouldNotBeReadIsToldOnceAndTheListStartsEmpty)
{
    QFile file(listPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, '\x7f'));
    file.close();
    startController();
    EXPECT_EQ(jobs().count(), 0);
    const QString problem = controller().takeStartProblem();
    EXPECT_TRUE(problem.contains(listPath() + QStringLiteral(".broken-"))) << problem.toStdString();
    EXPECT_TRUE(controller().takeStartProblem().isEmpty());
    addJob(QStringLiteral("new"), server_.url("/unused"), 1000);
    EXPECT_EQ(titlesOf(kept()), QStringList{QStringLiteral("new")});
}

}  // namespace
}  // namespace lumetta::test
