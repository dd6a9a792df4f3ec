// A download that survives a broken line and a Stop: the program tries again
// by itself, shows that it waits, and Start goes on where it stopped; the
// file is the stream byte for byte.
#include <QDir>
#include <QFile>

#include "blackbox/desktop.h"
#include "blackbox/primary_site.h"

namespace lumetta::blackbox {
namespace {

const QByteArray kPage = "/73055";
const QByteArray kStream = "/stream/720.flv";
// Large enough that what the grab's probe lets through before it hangs up
// (the socket buffers) is a small part of it.
constexpr qint64 kSize = 24 * 1024 * 1024;
constexpr int kProgress = 2;  // the row's "Progress" cell

test::TestResponse stream()
{
    test::TestResponse response;
    response.generatedSize = kSize;
    response.etag = "\"73055-720\"";
    return response;
}

class DurableDownloadTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // The site's own format, so that the file kept is the stream itself.
        storeSettings("format=0\n");
    }

    // The link added as a user adds it, then its row started.
    void addAndStart()
    {
        clickMain(place::kLinkBox);
        typeText(PrimarySite::link(kPage));
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return listRows().size() == 1; })) << "no row";
        ASSERT_TRUE(waitForNoWindow(QStringLiteral("^Please Wait")));
        clickMain(place::kFirstRow);
        clickMain(place::kStart);
    }

    QString progress() const
    {
        const QList<QStringList> rows = listRows();
        return rows.isEmpty() ? QString() : rows.first().value(kProgress);
    }

    bool waitForProgress(const std::function<bool(const QString&)>& shown, std::chrono::milliseconds timeout = 60s)
    {
        return waitFor([&] { return shown(progress()); }, timeout);
    }

    QStringList savedFiles() const { return QDir(documents()).entryList(QDir::Files, QDir::Name); }
    QByteArray saved(const QString& name) const
    {
        QFile file(QDir(documents()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The whole stream under its final name, and nothing else in the folder.
    void expectTheWholeStream()
    {
        EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("My clip.flv")});
        EXPECT_TRUE(saved(QStringLiteral("My clip.flv")) == test::patternBytes(0, kSize));
    }

    static bool is(const QString& text, const char* expected) { return text == QLatin1String(expected); }
};

TEST_F(DurableDownloadTest, AConnectionResetMidDownloadIsRetriedByItselfAndTheFileIsWhole)
{
    test::TestResponse reset = stream();
    reset.resetAfter = kSize / 2;
    PrimarySite site;
    site.offerVideo(kPage, {}, {stream(), reset, stream()});
    startProgram();
    addAndStart();

    ASSERT_TRUE(waitForProgress([](const QString& text) { return is(text, "100%"); })) << progress().toStdString();
    expectTheWholeStream();
    // The probe, the download that was cut, the one that went on from there.
    const QList<test::ReceivedRequest> requests = site.requestsFor(kStream);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests.at(2).header("Range").startsWith("bytes=")) << requests.at(2).header("Range").toStdString();
    EXPECT_LT(site.server().bodyBytesSent(kStream), 2 * kSize);
}

TEST_F(DurableDownloadTest, TheRowCountsDownToARetry)
{
    test::TestResponse busy = test::TestResponse::text("busy");
    busy.status = 503;
    busy.headers.append("Retry-After: 4");
    PrimarySite site;
    site.offerVideo(kPage, {}, {stream(), busy, stream()});
    startProgram();
    addAndStart();

    EXPECT_TRUE(waitForProgress([](const QString& text) { return is(text, "Retry 1/5 in 4 s"); }, 20s))
        << progress().toStdString();
    EXPECT_TRUE(waitForProgress([](const QString& text) { return is(text, "Retry 1/5 in 2 s"); }, 20s))
        << progress().toStdString();
    ASSERT_TRUE(waitForProgress([](const QString& text) { return is(text, "100%"); })) << progress().toStdString();
    expectTheWholeStream();
}

TEST_F(DurableDownloadTest, StartAfterStopGoesOnWhereItStopped)
{
    test::TestResponse stalling = stream();
    stalling.stallAfter = kSize / 2;
    stalling.stallFor = 120s;
    PrimarySite site;
    site.offerVideo(kPage, {}, {stream(), stalling, stream()});
    startProgram();
    addAndStart();
    ASSERT_TRUE(waitForProgress([](const QString& text) { return is(text, "50%"); })) << progress().toStdString();

    clickMain(place::kStop);
    // The row keeps what is there; the partial file stays.
    ASSERT_TRUE(waitFor([&] { return savedFiles().size() == 1 && progress() == QLatin1String("50%")
                                    && site.requestsFor(kStream).size() == 2; }));
    clickMain(place::kStart);

    ASSERT_TRUE(waitForProgress([](const QString& text) { return is(text, "100%"); })) << progress().toStdString();
    expectTheWholeStream();
    const QList<test::ReceivedRequest> requests = site.requestsFor(kStream);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(2).header("Range"), "bytes=" + QByteArray::number(kSize / 2) + '-');
    // Far fewer bytes than two whole downloads.
    EXPECT_LT(site.server().bodyBytesSent(kStream), 2 * kSize);
}

TEST_F(DurableDownloadTest, AFullDiskIsNotRetried)
{
    // A save folder on a small disk of its own (the sandbox lets the test mount one).
    int mounted = -1;
    runTool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=1m"), QStringLiteral("tmpfs"), documents()},
            &mounted);
    ASSERT_EQ(mounted, 0);
    PrimarySite site;
    site.offerVideo(kPage, {}, stream());
    startProgram();
    addAndStart();

    ASSERT_TRUE(waitForProgress([](const QString& text) { return is(text, "Failed"); })) << progress().toStdString();
    EXPECT_TRUE(rowNote(0).startsWith(QStringLiteral("Disk full"))) << qPrintable(rowNote(0));
    // The probe and the one download: no retry.
    EXPECT_EQ(site.requestsFor(kStream).size(), 2);
    // The partial file holds the disk until the program lets go of it.
    killProgram();
    runTool(QStringLiteral("umount"), {documents()});
}

}  // namespace
}  // namespace lumetta::blackbox
