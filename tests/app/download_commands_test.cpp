// Start and Stop through the main window, with real transfers from the
// loopback TLS server: the row, the buttons and the files in the save folder.
#include <QToolButton>

#include "app/download_window_fixture.h"
#include "jobs/fmt_file_size.h"

namespace lumetta::test {
namespace {

using DownloadCommandsTest = DownloadWindowTest;

// One mebibyte in bytes (1,048,576), the unit for every transfer size below.
constexpr qint64 kMiB = 1024 * 1024;

// The enabled state of the five row tool buttons; the defaulted == compares field by field, so a
// whole window state is checked in one expression.
struct Buttons {
    bool start, stop, remove, play, open;
    bool operator==(const Buttons&) const = default;
};

// Reads each button's isEnabled() in the same order as the Buttons fields, so it can be compared
// with the constants below.
Buttons buttonsOf(const T_mainForm& form)
{
    return {form.StartAdvToolButton->isEnabled(), form.StopAdvToolButton->isEnabled(),
            form.RemoveAdvToolButton->isEnabled(), form.PlayAdvToolButton->isEnabled(),
            form.OpenAdvToolButton->isEnabled()};
}

// A job that can be started: only Start and Remove are enabled.
constexpr Buttons kReady{true, false, true, false, false};
// While a download runs, only Stop is enabled.
constexpr Buttons kRunning{false, true, false, false, false};
// After a download has finished, Remove, Play and Open are enabled, and Start and Stop are not.
constexpr Buttons kFinished{false, false, true, true, true};

// The tooltip of the row's Progress cell, where a failure's reason is shown; an empty string when
// the cell has none.
QString toolTipOf(T_mainForm& form, int row)
{
    return form.items().data(form.items().index(row, JobList::kProgress), Qt::ToolTipRole).toString();
}

TEST_F(DownloadCommandsTest, StartDownloadsTheJobThenPlayAndBrowseOpenIt)
{
    // The odd 17 bytes make the size not a whole number of MiB; the pause comes after kSize / 2 =
    // 1,572,872 of 3,145,745 bytes, just under half.
    constexpr qint64 kSize = 3 * kMiB + 17;
    // Long enough for the row to catch up during the pause (within about a second).
    server_.route("/video.flv", TestResponse::pausing(kSize, kSize / 2, 1500ms));
    start();
    // Made before the job is added, so it records every Progress text the row takes from its first
    // change.
    ProgressLog log(form().items());
    const int row = addJob(QStringLiteral("My Video"), server_.url("/video.flv"), kSize);

    form().StartAdvToolButtonClick();
    // At once, before the download has begun.
    EXPECT_EQ(form().items().at(row).status, kStatusDownloading);
    EXPECT_TRUE(buttonsOf(form()) == kRunning);
    // Runs the event loop until no worker is left, then takes the last report, so the checks below
    // see the final row.
    ASSERT_TRUE(waitForDownloads());

    const TItem& job = form().items().at(row);
    EXPECT_EQ(job.status, kStatusFinished);
    EXPECT_EQ(job.progressText, QStringLiteral("100%"));
    EXPECT_EQ(job.filename, QStringLiteral("My Video.flv"));
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("My Video.flv")});
    // Compares the whole file with the generated pattern, so the check catches a lost, repeated or
    // extra byte, not just a wrong size.
    EXPECT_TRUE(saved(QStringLiteral("My Video.flv")) == patternBytes(0, kSize));
    EXPECT_TRUE(buttonsOf(form()) == kFinished);
    // The share rose through the transfer: about half is shown during the pause.
    const QStringList shown = log.of(QStringLiteral("My Video"));
    // 1,572,872 / 3,145,745 is 49.99998%, so either 49% or 50% is accepted for the pause.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const QString& text) { return text == u"49%" || text == u"50%"; }))
        << shown.join(u' ').toStdString();

    // Play and Open go to the stubbed shell, which records the path each one is given: the full
    // path of the saved file.
    form().PlayAdvToolButton->click();
    form().OpenAdvToolButton->click();
    const QString path = saveDir_.path() + QStringLiteral("/My Video.flv");
    EXPECT_EQ(shell_.played, QStringList{path});
    EXPECT_EQ(shell_.shown, QStringList{path});
}

TEST_F(DownloadCommandsTest, ACountedDownloadStartedAgainAfterAFailureCountsFromOne)
{
    constexpr qint64 kSize = 2 * kMiB;
    // Pauses for 200 ms after a quarter (524,288 bytes). Chunked framing means the response
    // carries no Content-Length.
    TestResponse chunked = TestResponse::pausing(kSize, kSize / 4, 200ms);
    chunked.framing = TestResponse::Framing::Chunked;
    server_.route("/chunked", chunked);
    start();
    ProgressLog log(form().items());
    // A size of -1 is unknown, and the row shows "chunked" for it. The address has no route, so
    // the first run gets a 404.
    const int row = addJob(QStringLiteral("Counted"), server_.url("/missing"), -1);
    EXPECT_EQ(form().items().at(row).sizeText, QStringLiteral("chunked"));

    form().StartAdvToolButtonClick();
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(form().items().at(row).progressText, QStringLiteral("Failed"));
    EXPECT_TRUE(toolTipOf(form(), row).contains(QLatin1String("404"))) << toolTipOf(form(), row).toStdString();

    // Points the same failed row at a working address before it is started again.
    form().items().update(row, [this](TItem& job) { job.url = server_.url("/chunked"); });
    form().StartAdvToolButtonClick();
    // Start clears the failure's tooltip at once, before the second run has sent anything.
    EXPECT_TRUE(toolTipOf(form(), row).isEmpty());
    ASSERT_TRUE(waitForDownloads());

    const TItem& job = form().items().at(row);
    EXPECT_EQ(job.status, kStatusFinished);
    EXPECT_EQ(job.progressText, QStringLiteral("100%"));
    // Once the transfer has ended, the total is known and the size text becomes the formatted
    // size.
    EXPECT_EQ(job.sizeText, FmtFileSize(kSize));
    const QStringList shown = log.of(QStringLiteral("Counted"));
    const qsizetype failed = shown.indexOf(QStringLiteral("Failed"));
    ASSERT_GE(failed, 0);
    // The three texts right after "Failed" must be 0%, 1% and 2%, so the new count starts from
    // zero and not from the failed run's state.
    EXPECT_EQ(shown.mid(failed + 1, 3),
              (QStringList{QStringLiteral("0%"), QStringLiteral("1%"), QStringLiteral("2%")}))
        << shown.join(u' ').toStdString();
    EXPECT_TRUE(saved(QStringLiteral("Counted.flv")) == patternBytes(0, kSize));
}

TEST_F(DownloadCommandsTest, StopEndsTheTransferAndStartGoesOnWhereItStopped)
{
    constexpr qint64 kSize = 2 * kMiB;
    // 524,288 bytes: a quarter, which is the 25% waited for below.
    constexpr qint64 kBefore = kSize / 4;
    TestResponse video = TestResponse::pausing(kSize, kBefore, 3s);
    video.etag = "\"v1\"";
    server_.route("/video.flv", video);
    services_.http.stallTime = 30s;  // only Stop ends the first run
    start();
    const int row = addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);
    form().StartAdvToolButtonClick();
    // Everything before the pause is in the file once the row shows it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().items().at(row).progressText == u"25%"; },
                                kDownloadTimeoutMs))
        << form().items().at(row).progressText.toStdString();

    // Taken just before Stop, to measure how long the worker takes to end.
    const auto stoppedAt = std::chrono::steady_clock::now();
    form().StopAdvToolButtonClick();
    // Stop resets the status and the buttons at once, before the worker has ended.
    EXPECT_EQ(form().items().at(row).status, kStatusReady);
    EXPECT_TRUE(buttonsOf(form()) == kReady);
    ASSERT_TRUE(waitForDownloads());
    // Far below the server's pause: the stop ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 2500ms);
    const TItem& stopped = form().items().at(row);
    EXPECT_EQ(stopped.status, kStatusReady);
    EXPECT_EQ(stopped.progressText, QStringLiteral("25%"));
    EXPECT_EQ(stopped.bytesDone, kBefore);
    const QStringList partial = savedFiles();
    ASSERT_EQ(partial.size(), 1) << partial.join(u' ').toStdString();
    // A partial download lives under a temporary name of eight lowercase letters plus ".flv", kept
    // in filenamet so the restart can find it.
    EXPECT_TRUE(isTemporaryName(partial.first())) << partial.first().toStdString();
    EXPECT_EQ(stopped.filenamet, partial.first());
    EXPECT_TRUE(saved(partial.first()) == patternBytes(0, kBefore));

    // Started again: the rest only, into the same file.
    form().StartAdvToolButtonClick();
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(form().items().at(row).status, kStatusFinished);
    EXPECT_EQ(form().items().at(row).progressText, QStringLiteral("100%"));
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("Clip.flv")});
    EXPECT_TRUE(saved(QStringLiteral("Clip.flv")) == patternBytes(0, kSize));
    // Exactly two requests: the second asks for "bytes=524288-". The server's body count of
    // exactly kSize shows no byte was sent twice.
    ASSERT_EQ(server_.requests().size(), 2);
    EXPECT_EQ(server_.requests().at(1).header("Range"), "bytes=" + QByteArray::number(kBefore) + '-');
    EXPECT_EQ(server_.bodyBytesSent("/video.flv"), kSize);
}

TEST_F(DownloadCommandsTest, AStoppedDownloadsLastReportsNeverReachTheRestartedJob)
{
    constexpr qint64 kSize = 1 * kMiB;
    server_.route("/video.flv", TestResponse::pausing(kSize, kSize / 2, 2s));
    services_.http.stallTime = 30s;
    start();
    const int row = addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);
    form().StartAdvToolButtonClick();
    // The id of the first run's worker, to show that the restart gets a new one.
    const uint32_t first = form().items().at(row).thread_id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.bodyBytesSent("/video.flv") >= kSize / 2; },
                                kDownloadTimeoutMs));

    // Stop and Start come back to back, while the first worker is still held in the server's 2 s
    // pause.
    form().StopAdvToolButtonClick();
    form().StartAdvToolButtonClick();
    const uint32_t second = form().items().at(row).thread_id;
    EXPECT_NE(second, first);
    // The stopped run ends within a second and reports "stopped": not to this job.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().workers().running() == 1; }, kDownloadTimeoutMs));
    // Delivers the stopped run's last queued report before the row is checked.
    QCoreApplication::processEvents();
    // The row still shows the new run: the old run's stopped report did not reset it to Ready.
    EXPECT_EQ(form().items().at(row).status, kStatusDownloading);
    EXPECT_TRUE(buttonsOf(form()) == kRunning);

    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(form().items().at(row).status, kStatusFinished);
    EXPECT_EQ(form().items().at(row).progressText, QStringLiteral("100%"));
    // The new run waited for the stopped one to let go of the file, and went on in it.
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("Clip.flv")});
    EXPECT_TRUE(saved(QStringLiteral("Clip.flv")) == patternBytes(0, kSize));
}

TEST_F(DownloadCommandsTest, TwoDownloadsKeepTheirOwnRowsWhenARowAboveIsRemoved)
{
    constexpr qint64 kFirst = 3 * kMiB;
    constexpr qint64 kSecond = 2 * kMiB + 5;
    server_.route("/first.flv", TestResponse::pausing(kFirst, kFirst / 2, 1500ms));
    server_.route("/second.flv", TestResponse::pausing(kSecond, kSecond / 2, 1500ms));
    start();
    ProgressLog log(form().items());
    // Row 0 is never started. It is there to be removed from above the two running rows.
    addJob(QStringLiteral("Above"), server_.url("/unused"), 1000);
    const int first = addJob(QStringLiteral("First"), server_.url("/first.flv"), kFirst);
    // addJob leaves its row selected, so each Start click starts the job just added.
    form().StartAdvToolButtonClick();
    const int second = addJob(QStringLiteral("Second"), server_.url("/second.flv"), kSecond);
    form().StartAdvToolButtonClick();
    // Both transfers are held in their servers' pauses, so the removal happens while both workers
    // are mid-transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.bodyBytesSent("/first.flv") >= kFirst / 2
                                              && server_.bodyBytesSent("/second.flv") >= kSecond / 2; },
                                kDownloadTimeoutMs));

    select(0);
    form().RemoveAdvToolButtonClick();
    ASSERT_EQ(form().items().count(), 2);
    // Removing row 0 moves both jobs up one row, from rows 1 and 2 to rows 0 and 1.
    EXPECT_EQ(form().items().at(first - 1).title, QStringLiteral("First"));
    EXPECT_EQ(form().items().at(second - 1).title, QStringLiteral("Second"));
    ASSERT_TRUE(waitForDownloads());

    const struct {
        int row;
        const char* title;
        qint64 size;
    } expected[] = {{0, "First", kFirst}, {1, "Second", kSecond}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.title);
        const TItem& job = form().items().at(e.row);
        EXPECT_EQ(job.title, QString::fromLatin1(e.title));
        // The job ids are renumbered to match the new rows, and the late reports still land on the
        // right job.
        EXPECT_EQ(job.id, e.row);
        EXPECT_EQ(job.status, kStatusFinished);
        EXPECT_EQ(job.progressText, QStringLiteral("100%"));
        EXPECT_EQ(job.filename, QString::fromLatin1(e.title) + QStringLiteral(".flv"));
        EXPECT_TRUE(saved(job.filename) == patternBytes(0, e.size));
        // Each row showed its own share only, rising to 100%.
        const QStringList shown = log.of(job.title);
        EXPECT_TRUE(shown.contains(QStringLiteral("50%"))) << shown.join(u' ').toStdString();
    }
    // No Progress text was recorded under the removed row's title, so no report went to it.
    EXPECT_TRUE(log.of(QStringLiteral("Above")).isEmpty());
}

TEST_F(DownloadCommandsTest, AFailedDownloadSaysWhyAndCanBeStartedAgain)
{
    // A second server whose certificate the client is not set to trust, so its request fails
    // during the TLS handshake.
    TestHttpServer untrusted(TestHttpServer::Mode::HttpsUntrusted);
    untrusted.route("/video.flv", TestResponse::text("never"));
    TestResponse video;
    video.generatedSize = kMiB;
    server_.route("/video.flv", video);
    start();
    const struct {
        const char* name;
        QString url;
        const char* reason;
        bool removeFolder;
    } cases[] = {
        // Its page, grabbed again for a new address, is not found either.
        {"not found", server_.url("/missing.flv"), "404", false},
        {"untrusted certificate", untrusted.url("/video.flv"), "certificate", false},
        {"save folder removed before Start", server_.url("/video.flv"), "does not exist", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case saves into its own fresh folder, so the leftover files can be counted per
        // case.
        QTemporaryDir folder;
        const int row = addJob(QString::fromLatin1(c.name), c.url, kMiB, folder.path());
        if (c.removeFolder) {
            ASSERT_TRUE(folder.remove());
        }

        form().StartAdvToolButtonClick();
        ASSERT_TRUE(waitForDownloads());

        const TItem& job = form().items().at(row);
        // After any of these failures the job is Ready again, shows "Failed" and keeps the reason
        // in rowNote, which is also the tooltip.
        EXPECT_EQ(job.status, kStatusReady);
        EXPECT_EQ(job.progressText, QStringLiteral("Failed"));
        EXPECT_TRUE(job.rowNote.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << job.rowNote.toStdString();
        EXPECT_EQ(toolTipOf(form(), row), job.rowNote);
        EXPECT_TRUE(buttonsOf(form()) == kReady);
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        if (c.removeFolder) {
            // The removed save folder is not created again by the failed run.
            EXPECT_FALSE(QFileInfo::exists(folder.path()));
        } else {
            // A network failure leaves exactly one partial file, under a temporary name.
            ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
            EXPECT_TRUE(isTemporaryName(files.first())) << files.first().toStdString();
        }
    }
    // No failure opened a message box: the reason is shown on the row only.
    EXPECT_TRUE(boxes_.shown.isEmpty());
}

TEST_F(DownloadCommandsTest, ClosingTheWindowLeavesRunningDownloadsToEnd)
{
    constexpr qint64 kSize = kMiB;
    server_.route("/video.flv", TestResponse::pausing(kSize, kSize / 2, 500ms));
    start();
    addJob(QStringLiteral("Clip"), server_.url("/video.flv"), kSize);
    form().StartAdvToolButtonClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.bodyBytesSent("/video.flv") >= kSize / 2; },
                                kDownloadTimeoutMs));

    // The close is accepted while the transfer sits in its pause, and the worker keeps running
    // afterwards.
    EXPECT_TRUE(form().close());
    EXPECT_TRUE(form().hasRunningWorkers());
    ASSERT_TRUE(waitForDownloads());
    // The job still finishes after the window has closed, with the whole file saved.
    EXPECT_EQ(form().items().at(0).status, kStatusFinished);
    EXPECT_TRUE(saved(QStringLiteral("Clip.flv")) == patternBytes(0, kSize));
}

}  // namespace
}  // namespace lumetta::test
