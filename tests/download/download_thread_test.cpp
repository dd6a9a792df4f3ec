// The download worker on its own, against the loopback TLS server: the file
// under its final name, and the row's progress in its three modes.
#include "download_run.h"
#include "jobs/fmt_file_size.h"

namespace lumetta::test {
namespace {

// What the row shows while the body arrives.
enum class Shown { Share, Count, Nothing };

TEST_F(DownloadThreadTest, TheFileArrivesWholeUnderItsFinalNameInEveryProgressMode)
{
    struct Case {
        const char* name;
        TestResponse::Framing framing;
        qint64 bodySize;
        qint64 jobSize;  // as probed when the job was added
        Shown shown;
    };
    constexpr qint64 kLarge = 3 * 1024 * 1024 + 321;
    const Case cases[] = {
        {"announced", TestResponse::Framing::ContentLength, kLarge, kLarge, Shown::Share},
        {"chunked job", TestResponse::Framing::Chunked, kLarge, -1, Shown::Count},
        // The probe saw no length, yet this response has one: still counting.
        {"announced now, not at the probe", TestResponse::Framing::ContentLength, kLarge, -1, Shown::Count},
        {"small", TestResponse::Framing::ContentLength, 500, 500, Shown::Nothing},
        {"no length now, known at the probe", TestResponse::Framing::CloseDelimited, kLarge, kLarge,
         Shown::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = "/" + QByteArray(c.name).replace(' ', '-');
        TestResponse stream;
        stream.generatedSize = c.bodySize;
        stream.framing = c.framing;
        // A pause mid-body, so that the row is updated during the transfer too.
        stream.stallAfter = c.bodySize / 2;
        stream.stallFor = 200ms;
        server_.route(path, stream);
        DownloadRun run;

        run.start(run.setup(server_.url(path), c.jobSize));
        ASSERT_TRUE(run.waitUntilEnded());

        EXPECT_EQ(run.target.job.status, kStatusFinished);
        EXPECT_EQ(run.target.job.progressText, QStringLiteral("100%"));
        EXPECT_TRUE(run.target.job.rowNote.isEmpty()) << run.target.job.rowNote.toStdString();
        EXPECT_EQ(run.target.job.filename, QStringLiteral("My Video.flv"));
        EXPECT_TRUE(isTemporaryName(run.target.job.filenamet)) << run.target.job.filenamet.toStdString();
        EXPECT_EQ(run.savedFiles(), QStringList{QStringLiteral("My Video.flv")});
        EXPECT_TRUE(run.saved(QStringLiteral("My Video.flv")) == patternBytes(0, c.bodySize));

        // The transfer's texts come before the finishing step's "0%" and "100%".
        QStringList during = run.target.progressShown;
        ASSERT_GE(during.size(), 1);
        ASSERT_EQ(during.last(), QStringLiteral("100%"));
        during.removeLast();
        if (!during.isEmpty() && during.last() == QStringLiteral("0%"))
            during.removeLast();
        switch (c.shown) {
        case Shown::Share: {
            ASSERT_GE(during.size(), 2) << during.join(u' ').toStdString();
            EXPECT_EQ(during.last(), QStringLiteral("100%"));
            int previous = 0;
            for (const QString& text : during) {
                const int value = percentValue(text);
                EXPECT_GT(value, previous) << during.join(u' ').toStdString();
                previous = value;
            }
            EXPECT_TRUE(run.target.sizeShown.isEmpty());
            break;
        }
        case Shown::Count: {
            ASSERT_GE(during.size(), 2) << during.join(u' ').toStdString();
            for (int i = 0; i < during.size(); ++i)
                EXPECT_EQ(during.at(i), QString::number(i + 1) + u'%');
            // The Size cell counts the bytes and ends with all of them.
            ASSERT_GE(run.target.sizeShown.size(), 2);
            EXPECT_EQ(run.target.sizeShown.last(), FmtFileSize(c.bodySize));
            break;
        }
        case Shown::Nothing:
            EXPECT_TRUE(during.isEmpty()) << during.join(u' ').toStdString();
            EXPECT_TRUE(run.target.sizeShown.isEmpty());
            break;
        }
    }
}

TEST_F(DownloadThreadTest, TheCounterStartsAgainAfterAHundred)
{
    TestResponse stream;
    stream.generatedSize = 2 * 1024 * 1024;
    stream.framing = TestResponse::Framing::Chunked;
    stream.stallAfter = 64 * 1024;
    stream.stallFor = 200ms;
    server_.route("/counted", stream);
    DownloadRun run;
    run.target.job.progressText = QStringLiteral("99%");

    run.start(run.setup(server_.url("/counted"), -1));
    ASSERT_TRUE(run.waitUntilEnded());

    const QStringList shown = run.target.progressShown;
    ASSERT_GE(shown.size(), 3) << shown.join(u' ').toStdString();
    EXPECT_EQ(shown.mid(0, 3), (QStringList{QStringLiteral("100%"), QStringLiteral("1%"), QStringLiteral("2%")}))
        << shown.join(u' ').toStdString();
    EXPECT_EQ(shown.last(), QStringLiteral("100%"));
}

// libcurl keeps exactly the announced bytes of a longer body and calls the
// transfer good, as HTTP itself has it; the row never passes 100%.
TEST_F(DownloadThreadTest, ABodyLongerThanAnnouncedKeepsTheAnnouncedBytes)
{
    constexpr qint64 kAnnounced = 1024 * 1024;
    TestResponse longer;
    longer.generatedSize = 3 * kAnnounced;
    longer.announcedLength = kAnnounced;
    longer.stallAfter = kAnnounced / 2;
    longer.stallFor = 200ms;
    server_.route("/longer", longer);
    DownloadRun run;

    run.start(run.setup(server_.url("/longer"), kAnnounced));
    ASSERT_TRUE(run.waitUntilEnded());

    EXPECT_EQ(run.target.job.status, kStatusFinished);
    EXPECT_EQ(run.target.job.progressText, QStringLiteral("100%"));
    for (const QString& text : run.target.progressShown)
        EXPECT_LE(percentValue(text), 100) << text.toStdString();
    EXPECT_TRUE(run.saved(QStringLiteral("My Video.flv")) == patternBytes(0, kAnnounced));
}

TEST_F(DownloadThreadTest, ARedirectChainEndsAtTheVideo)
{
    TestHttpServer plain(TestHttpServer::Mode::Http);
    server_.route("/watch", TestResponse::redirect("/next", 301));
    server_.route("/next", TestResponse::redirect(plain.url("/video").toUtf8(), 302));
    TestResponse video;
    video.generatedSize = 100'000;
    plain.route("/video", video);
    DownloadRun run;

    run.start(run.setup(server_.url("/watch"), 100'000));
    ASSERT_TRUE(run.waitUntilEnded());

    EXPECT_EQ(run.target.job.status, kStatusFinished);
    EXPECT_EQ(run.savedFiles(), QStringList{QStringLiteral("My Video.flv")});
    EXPECT_TRUE(run.saved(QStringLiteral("My Video.flv")) == patternBytes(0, 100'000));
    // The request carried the download's user agent to every hop.
    ASSERT_EQ(plain.requests().size(), 1);
    EXPECT_EQ(plain.requests().first().header("User-Agent"), kDownloadUserAgent.toUtf8());
}

}  // namespace
}  // namespace lumetta::test
