// Add, run for real: the page and the probe go to a TLS server on 127.0.0.1.
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QToolButton>

#include "add_link_fixture.h"
#include "conversion/output_formats.h"
#include "grab/ui/wait_form.h"

namespace lumetta::test {
namespace {

// Every page request must carry exactly this User-Agent.
const QByteArray kUserAgent = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:19.0) Gecko/20100101 Firefox/19.0";
// The whole header line as sent: the cookie value together with its domain, path and expiry
// attributes, all on one Cookie line.
const QByteArray kCookieLine = "Cookie: pp=1; domain=.lumetta.com; path=/; expires=Tue, 15-Jan-2020 04:09:40 GMT";
// The box shown both for a duplicate and for a link the program cannot grab.
const QString kNothingToAdd = QStringLiteral("No video to download or link already in list");

// Counts the lines that begin with "cookie:" in any case, so a test can require exactly one Cookie
// header, or none at all.
qsizetype cookieHeaders(const ReceivedRequest& request)
{
    qsizetype count = 0;
    for (const QByteArray& line : request.headerLines)
        count += line.toLower().startsWith("cookie:") ? 1 : 0;
    return count;
}

TEST_F(AddLinkTest, AVideoPageBecomesAReadyRowWithItsProbedSize)
{
    VideoPage page;
    // Padding, the &quot; entities, the colon and the slash are all dropped, giving "My best clip
    // part 12".
    page.title = QStringLiteral("  My &quot;best&quot; clip: part 1/2 ");
    serveVideo("/73055", page);
    // The 720 stream is a whole GiB, and it would never arrive anyway.
    server_.route(page.stream720, heldBackStream(1024LL * 1024 * 1024));
    T_mainForm& form = start();

    // The spaces and the tab around the link are trimmed before it is stored.
    add(QStringLiteral(" \t https://www.lumetta.com/73055  "));

    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
    ASSERT_EQ(form.items().count(), 1);
    const TItem& job = form.items().at(0);
    EXPECT_EQ(job.link, QStringLiteral("https://www.lumetta.com/73055"));
    EXPECT_EQ(job.server, 9);
    EXPECT_EQ(job.title, QStringLiteral("My best clip part 12"));
    EXPECT_EQ(job.favorited, QStringLiteral("87%"));
    EXPECT_EQ(job.views, QStringLiteral("12,345"));
    EXPECT_TRUE(job.Length.isEmpty());
    EXPECT_EQ(job.url, streamUrl(page.stream720));
    // 1024 * 1024 * 1024 = 1073741824 bytes, as the probe reported.
    EXPECT_EQ(job.size, 1024LL * 1024 * 1024);
    EXPECT_EQ(job.status, kStatusReady);
    EXPECT_EQ(job.format, form.AviAdvComboBox->currentIndex());
    EXPECT_EQ(job.saveto, form.SaveAdvDirectoryEdit->text());
    // The file name starts out as the cleaned title.
    EXPECT_EQ(job.filename, job.title);
    EXPECT_EQ(cell(0, JobList::kVideo), QStringLiteral("My best clip part 12"));
    // 1073741824 / 1000000 = 1073.74 when given two decimals.
    EXPECT_EQ(cell(0, JobList::kSize), QStringLiteral("1073.74 Mb"));
    EXPECT_EQ(cell(0, JobList::kProgress), QStringLiteral("0%"));
    // The new row is selected, and that is what turns Start on.
    EXPECT_EQ(form.selectedRow(), 0);
    EXPECT_TRUE(form.StartAdvToolButton->isEnabled());
    EXPECT_TRUE(form.AddAdvToolButton->isEnabled());
    EXPECT_FALSE(windows_->_waitForm->isVisible());

    server_.waitUntilIdle();
    const QList<ReceivedRequest> requests = server_.requests();
    // Exactly two requests: the page, then the probe of the 720 stream.
    ASSERT_EQ(requests.size(), 2);
    const ReceivedRequest& pageRequest = requests.at(0);
    EXPECT_EQ(pageRequest.method, "GET");
    EXPECT_EQ(pageRequest.target, "/73055");
    EXPECT_EQ(pageRequest.header("Host"), "www.lumetta.com");
    EXPECT_EQ(pageRequest.header("User-Agent"), kUserAgent);
    EXPECT_TRUE(pageRequest.headerLines.contains(kCookieLine));
    EXPECT_EQ(cookieHeaders(pageRequest), 1);

    // The probe carries nothing of the page's and reads none of the body.
    const ReceivedRequest& probe = requests.at(1);
    EXPECT_EQ(probe.target, "/stream/720.flv?id=73055&start=0");
    EXPECT_EQ(cookieHeaders(probe), 0);
    // No body bytes left the server for either stream: the probe stopped at the headers, and the
    // 480 stream was never asked for.
    EXPECT_EQ(server_.bodyBytesSent(page.stream720), 0);
    EXPECT_EQ(server_.bodyBytesSent(page.stream480), 0);
}

TEST_F(AddLinkTest, AJobNeverGetsAnEmptySaveFolder)
{
    serveVideo("/73055", VideoPage());
    T_mainForm& form = start();
    // Leaves the Save To field empty.
    form.SaveAdvDirectoryEdit->clear();
    add(QStringLiteral("https://www.lumetta.com/73055"));
    ASSERT_EQ(form.items().count(), 1);
    // A job with no folder falls back to the documents folder.
    EXPECT_EQ(form.items().at(0).saveto, documentsPath());
}

TEST_F(AddLinkTest, AnHttpLinkIsFetchedOverHttpsWithTheCookieLine)
{
    // Links are pasted with http://, as the example shows. The page is asked
    // for over https straight away: a redirect from port 80 would lose the
    // cookie line on the way (libcurl keeps custom cookies to the first
    // host and port).
    TestHttpServer plain(TestHttpServer::Mode::Http);
    // A request on port 80 would get a 301 to https; the test requires that none arrives.
    plain.route("/73055", TestResponse::redirect("https://www.lumetta.com/73055", 301));
    services_.http.connectTo.append(QStringLiteral("www.lumetta.com:80:127.0.0.1:%1").arg(plain.port()));
    serveVideo("/73055");
    T_mainForm& form = start();

    add(QStringLiteral("http://www.lumetta.com/73055"));

    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
    ASSERT_EQ(form.items().count(), 1);
    EXPECT_EQ(form.items().at(0).link, QStringLiteral("http://www.lumetta.com/73055"));
    EXPECT_EQ(form.items().at(0).title, QStringLiteral("My clip"));
    EXPECT_EQ(form.items().at(0).size, 4096);
    // The plain server saw nothing, so no request went to port 80 first.
    EXPECT_TRUE(plain.requests().isEmpty());
    ASSERT_EQ(server_.requests().size(), 2);
    EXPECT_EQ(server_.requests().at(0).target, "/73055");
    EXPECT_EQ(server_.requests().at(0).header("User-Agent"), kUserAgent);
    EXPECT_TRUE(server_.requests().at(0).headerLines.contains(kCookieLine));
}

TEST_F(AddLinkTest, TheProbeDecidesTheSizeColumn)
{
    TestResponse chunked = heldBackStream(100000);
    // Chunked framing sends no Content-Length, so the probe has no length to read.
    chunked.framing = TestResponse::Framing::Chunked;
    TestResponse empty = TestResponse::text({}, "video/x-flv");
    TestResponse gone = TestResponse::text("gone");
    gone.status = 404;
    const struct {
        const char* what;
        TestResponse stream;  // on /s<n>.flv; a redirect goes to /cdn.flv
        qint64 size;
        const char* sizeText;
        bool failed;
    } cases[] = {
        {"no length announced", chunked, -1, "chunked", false},
        {"redirected elsewhere", TestResponse::redirect("/cdn.flv"), 12345, "12 Kb", false},
        {"an empty stream", empty, 0, "0 b", false},
        {"a missing stream", gone, 0, "0 b", true},
    };
    // The redirect's target announces 12345 bytes, and these become the size of the redirected
    // case.
    server_.route("/cdn.flv", heldBackStream(12345));
    // Each case gets page /n with only a 720 stream, at /s<n>.flv; clearing stream480 leaves that
    // stream as the only one to probe.
    for (int n = 0; n < int(std::size(cases)); ++n) {
        VideoPage page;
        page.stream480.clear();
        page.stream720 = "/s" + QByteArray::number(n) + ".flv";
        serveVideo("/" + QByteArray::number(n), page);
        server_.route(page.stream720, cases[n].stream);
    }
    T_mainForm& form = start();

    for (int n = 0; n < int(std::size(cases)); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(c.what);
        // Boxes are cleared for each case so that each case's messages are checked on their own.
        boxes_.shown.clear();
        add(QStringLiteral("https://www.lumetta.com/%1").arg(n));
        ASSERT_EQ(form.items().count(), n + 1);
        const TItem& job = form.items().at(n);
        // The row keeps the page's stream address even when the probe was redirected to /cdn.flv.
        const QString url = streamUrl("/s" + QByteArray::number(n) + ".flv");
        EXPECT_EQ(job.url, url);
        // -1 for an unknown length, shown as "chunked"; 12345 bytes shows as 12 Kb; an empty
        // stream and a missing one both give 0, and only the 404 shows a box.
        EXPECT_EQ(job.size, c.size);
        EXPECT_EQ(cell(n, JobList::kSize), QString::fromLatin1(c.sizeText));
        if (c.failed) {
            // The 404 box joins libcurl's error text, a CRLF, "Error3 " and the stream address.
            EXPECT_EQ(boxes_.texts(),
                      QStringList{QStringLiteral("The requested URL returned error: 404\r\nError3 ") + url});
        } else {
            EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
        }
    }
    server_.waitUntilIdle();
    // No body was sent for the chunked stream or for the redirect target either.
    EXPECT_EQ(server_.bodyBytesSent("/s0.flv"), 0);
    EXPECT_EQ(server_.bodyBytesSent("/cdn.flv"), 0);
}

TEST_F(AddLinkTest, RefusesDuplicatesAndLinksItCannotGrab)
{
    serveVideo("/73055");
    VideoPage other;
    other.title = QStringLiteral("Other");
    // A different page at the same address with a trailing slash, used at the end of the test.
    serveVideo("/73055/", other);
    T_mainForm& form = start();
    add(QStringLiteral("https://www.lumetta.com/73055"));
    ASSERT_EQ(form.items().count(), 1);
    // None of the refused links may reach the server.
    const qsizetype requestsBefore = server_.requests().size();

    const struct {
        const char* link;
        QStringList boxes;
    } refused[] = {
        {"https://www.lumetta.com/73055", {kNothingToAdd}},
        {" https://www.lumetta.com/73055\t", {kNothingToAdd}},  // the same once trimmed
        {"http://www.youtube.com/watch?v=abc", {kNothingToAdd}},
        {"http://www.example.com/video/73055", {kNothingToAdd}},
        {"", {kNothingToAdd}},
        {"http://www.lumetta.com",
         {QStringLiteral("Invalid link. Example: http://www.lumetta.com/73055"), kNothingToAdd}},
    };
    // The bare site address shows the invalid-link box first and then the nothing-to-add box;
    // every other case shows the nothing-to-add box alone.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.link);
        boxes_.shown.clear();
        add(QString::fromLatin1(c.link));
        EXPECT_EQ(boxes_.texts(), c.boxes);
        for (const RecordingBoxes::Box& box : boxes_.shown) {
            EXPECT_EQ(box.caption, QStringLiteral("Error"));
            EXPECT_EQ(box.icon, BoxIcon::Error);
        }
        EXPECT_EQ(form.items().count(), 1);
        // Both the job list and the model's rows stay at one.
        EXPECT_EQ(form.items().rowCount(), 1);
    }
    EXPECT_EQ(server_.requests().size(), requestsBefore);

    // A finished job still counts as in the list.
    form.items().update(0, [](TItem& job) { job.status = kStatusFinished; });
    boxes_.shown.clear();
    add(QStringLiteral("https://www.lumetta.com/73055"));
    EXPECT_EQ(boxes_.texts(), QStringList{kNothingToAdd});
    EXPECT_EQ(form.items().count(), 1);

    // A trailing slash makes another address.
    boxes_.shown.clear();
    add(QStringLiteral("https://www.lumetta.com/73055/"));
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
    ASSERT_EQ(form.items().count(), 2);
    // The new row has the other page's title, so /73055/ was fetched as a page of its own.
    EXPECT_EQ(cell(1, JobList::kVideo), QStringLiteral("Other"));
}

TEST_F(AddLinkTest, TheListShowsTheCleanedTitle)
{
    // As the cases show, cleaning takes out the word YouTube in any case, &quot;, ':', '/', '?',
    // '*', '|' and '-', decodes &amp; to '&', keeps tags, tabs and non-ASCII text, trims the ends
    // and does not merge the spaces left behind, e.g. "Funny YouTube cats" becomes "Funny  cats".
    const struct {
        QString pageTitle;
        QString shown;
    } cases[] = {
        {QStringLiteral("Funny YouTube cats: part 1/2?"), QStringLiteral("Funny  cats part 12")},
        {QStringLiteral("&quot;Quoted&quot; - *starred* | piped"), QStringLiteral("Quoted  starred  piped")},
        {QStringLiteral("<b>\tbold</b> &amp; more"), QStringLiteral("<b>\tbold<b> & more")},
        {QStringLiteral("youtube - Clip"), QStringLiteral("Clip")},
        {QStringLiteral(u"Caf\u00e9 \u2013 \u65e5\u672c"), QStringLiteral(u"Caf\u00e9 \u2013 \u65e5\u672c")},
    };
    // Pages /1 to /5, one for each case, numbered from 1.
    int n = 0;
    for (const auto& c : cases) {
        VideoPage page;
        page.title = c.pageTitle;
        serveVideo("/" + QByteArray::number(++n), page);
    }
    T_mainForm& form = start();

    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageTitle.toStdString());
        add(QStringLiteral("https://www.lumetta.com/%1").arg(++n));
        ASSERT_EQ(form.items().count(), n);
        EXPECT_EQ(cell(n - 1, JobList::kVideo), c.shown);
        // The stored title is the cleaned one, not the page's raw title.
        EXPECT_EQ(form.items().at(n - 1).title, c.shown);
    }
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
}

TEST_F(AddLinkTest, ATitleThatCleansToNothingStillGetsARowWithoutCommands)
{
    VideoPage page;
    // Every piece of this title is removed by cleaning, so nothing is left.
    page.title = QStringLiteral(" YouTube: youtube - *YOUTUBE* ");
    serveVideo("/73055", page);
    T_mainForm& form = start();

    add(QStringLiteral("https://www.lumetta.com/73055"));

    ASSERT_EQ(form.items().count(), 1);
    EXPECT_EQ(cell(0, JobList::kVideo), QString());
    EXPECT_EQ(form.items().at(0).status, kStatusReady);
    EXPECT_EQ(cell(0, JobList::kProgress), QStringLiteral("0%"));
    // Start and Remove are off for a row with an empty title, even though its status is Ready.
    EXPECT_FALSE(form.StartAdvToolButton->isEnabled());
    EXPECT_FALSE(form.RemoveAdvToolButton->isEnabled());
    // It still names no file after nothing.
    EXPECT_FALSE(form.items().at(0).filename.isEmpty());
}

TEST_F(AddLinkTest, AddsInARowGiveOneRowEachInTheirOrder)
{
    const QStringList titles = {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")};
    for (int i = 0; i < titles.size(); ++i) {
        VideoPage page;
        page.title = titles.at(i);
        page.views = QString::number(i + 1);
        page.stream720 = "/stream/" + QByteArray::number(i) + ".flv";
        // Stream sizes of 1000, 2000 and 3000 and a separate stream path for each let every row be
        // matched to its own probe.
        serveVideo("/" + QByteArray::number(i), page, 1000 * (i + 1));
    }
    T_mainForm& form = start();

    for (int i = 0; i < titles.size(); ++i)
        add(QStringLiteral("https://www.lumetta.com/%1").arg(i));

    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(u'|').toStdString();
    ASSERT_EQ(form.items().count(), 3);
    ASSERT_EQ(form.items().rowCount(), 3);
    for (int i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cell(i, JobList::kVideo), titles.at(i));
        // Ids follow the row positions 0, 1 and 2.
        EXPECT_EQ(form.items().at(i).id, i);
        EXPECT_EQ(form.items().at(i).views, QString::number(i + 1));
        EXPECT_EQ(form.items().at(i).size, 1000 * (i + 1));
        EXPECT_EQ(form.items().at(i).url, streamUrl("/stream/" + QByteArray::number(i) + ".flv"));
    }
    // The last row added ends up selected.
    EXPECT_EQ(form.selectedRow(), 2);
}

TEST_F(AddLinkTest, WithAutostartTheNewRowIsDownloadingWhenAddReturns)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        QString pageTitle;
        QByteArray stream;
        bool commands;
    } cases[] = {
        {QStringLiteral("Started at once"), "/stream/a.flv", true},
        // Nothing left of the title: its row's commands are off, it starts all the same.
        {QStringLiteral("YouTube"), "/stream/b.flv", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        VideoPage page;
        page.title = c.pageTitle;
        page.stream720 = c.stream;
        serveVideo("/" + QByteArray::number(++n), page, 64 * 1024);
    }
    // Settings read by start(): format 0, autostart on, and the temporary folder as the save path.
    storeValues({{"format", "0"}, {"auto", "1"}, {"path", folder.path().toUtf8().constData()}});
    T_mainForm& form = start();
    // Format index 0 is kFormatFlv.
    ASSERT_EQ(form.AviAdvComboBox->currentIndex(), kFormatFlv);
    ASSERT_TRUE(form.AutoCheckBox->isChecked());
    ASSERT_EQ(form.SaveAdvDirectoryEdit->text(), folder.path());

    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageTitle.toStdString());
        add(QStringLiteral("https://www.lumetta.com/%1").arg(++n));
        ASSERT_EQ(form.items().count(), n);
        // Autostart has already started the download by the time add returns, with a worker thread
        // id set.
        EXPECT_EQ(form.items().at(n - 1).status, kStatusDownloading);
        EXPECT_NE(form.items().at(n - 1).thread_id, 0u);
        // Stop follows the row's commands: on in the first case, off for the title that cleans to
        // nothing.
        EXPECT_EQ(form.StopAdvToolButton->isEnabled(), c.commands);
        // Start is off in both cases because the row is downloading.
        EXPECT_FALSE(form.StartAdvToolButton->isEnabled());
    }

    // Both downloads must end before the requests are counted.
    ASSERT_TRUE(waitUntil([&] { return workersDone(); }));
    for (const auto& c : cases) {
        const QByteArray target = c.stream + "?id=73055&start=0";
        int fetched = 0;
        for (const ReceivedRequest& request : server_.requests())
            fetched += request.target == target ? 1 : 0;
        // Each stream target is fetched twice, once by the probe and once by the download.
        EXPECT_EQ(fetched, 2) << "the probe, then the download of " << target.toStdString();
    }
}

}  // namespace
}  // namespace lumetta::test
