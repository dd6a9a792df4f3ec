// The download list between runs: what comes back after Exit and after a
// crash, a list file that cannot be read, and the partial file that Remove
// takes with it.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "blackbox/road.h"
#include "jobs/job_texts.h"

namespace lumetta::blackbox {
namespace {

constexpr qint64 kStreamSize = 2 * 1024 * 1024;

// A stream that stops sending at its middle, long enough for the test to
// act while the download waits there.
test::TestResponse streamPausedHalfWay()
{
    return test::TestResponse::pausing(kStreamSize, kStreamSize / 2, 120s);
}

class KeptListTest : public RoadTest {
protected:
    // Adds the page's link and returns once its row is there.
    void addRow(const QByteArray& pagePath)
    {
        const qsizetype rows = listRows().size();
        addLink(pagePath);
        ASSERT_TRUE(waitFor([&] { return listRows().size() == rows + 1; })) << "no row for " << pagePath.constData();
    }
    void exitProgram()
    {
        clickMain(place::kExit);
        ASSERT_TRUE(waitForExit(20s));
    }

    QString listFile() const
    {
        return home() + QStringLiteral("/.local/share/Corvanis/Lumetta Video Downloader/downloads.sqlite");
    }
    // A column of each job as the list file holds it, read as another
    // program would, beside the running one.
    QStringList kept(const QString& column) const
    {
        QStringList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(listFile());
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("SELECT %1 FROM jobs ORDER BY key").arg(column))) {
                while (query.next())
                    values.append(query.value(0).toString());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        return values;
    }
    QStringList keptProgress() const { return kept(QStringLiteral("progress")); }
};

TEST_F(KeptListTest, RowsComeBackAfterExitAndAFinishedFileThatIsGoneIsSaidSo)
{
    test::VideoPage first;
    first.title = QStringLiteral("First clip");
    first.stream480 = "/first/480.flv";
    first.stream720 = "/first/720.flv";
    site_.offerVideo("/1", first, 64 * 1024);
    test::VideoPage second;
    second.title = QStringLiteral("Second clip");
    second.stream480 = "/second/480.flv";
    second.stream720 = "/second/720.flv";
    site_.offerVideo("/2", second, 200'000);

    startProgram();
    addRow("/1");
    turnAutostartOn();
    addRow("/2");
    ASSERT_TRUE(waitFor([&] { return listRows().value(1).value(2) == u"100%"; }, 60s));
    const QList<QStringList> before = listRows();
    ASSERT_EQ(before, (QList<QStringList>{{QStringLiteral("First clip"), QStringLiteral("64 Kb"), QStringLiteral("0%")},
                                          {QStringLiteral("Second clip"), QStringLiteral("195 Kb"), QStringLiteral("100%")}}));
    const qsizetype firstRequests = site_.requestsFor("/first/720.flv").size();
    exitProgram();

    startProgram();
    EXPECT_TRUE(waitFor([&] { return listRows() == before; })) << listRows().size();
    // Autostart is on, but only for new links.
    selectFirstRow();
    EXPECT_TRUE(waitFor([&] { return buttonEnabled(QStringLiteral("Start")); }));
    EXPECT_EQ(site_.requestsFor("/first/720.flv").size(), firstRequests);

    // The finished file was moved away meanwhile: Play says so, and opens nothing.
    const QString finished = documents() + QStringLiteral("/Second clip.flv");
    ASSERT_TRUE(QFile::remove(finished));
    pressKeys(QStringLiteral("Down"));
    ASSERT_TRUE(waitFor([&] { return buttonEnabled(QStringLiteral("Play")); }));
    clickMain(place::kPlay);
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Error")));
    EXPECT_EQ(boxText(), texts::fileGoneMessage(finished));
    EXPECT_TRUE(openerCalls().isEmpty()) << qPrintable(openerCalls().join(u'\n'));
}

TEST_F(KeptListTest, AfterACrashInTheMiddleOfADownloadItsRowIsBackReadyToStart)
{
    site_.offerVideo("/73055", {}, streamPausedHalfWay());
    startProgram();
    turnAutostartOn();
    addRow("/73055");
    ASSERT_TRUE(waitFor([&] { return firstRow().value(2) == u"50%"; }, 60s));
    // Progress reaches the file within about a second.
    ASSERT_TRUE(waitFor([&] { return keptProgress() == QStringList{QStringLiteral("50%")}; }));
    killProgram();

    startProgram();
    EXPECT_TRUE(waitFor([&] {
        return listRows() == QList<QStringList>{{QStringLiteral("My clip"), QStringLiteral("2.10 Mb"), QStringLiteral("50%")}};
    })) << qPrintable(listRows().value(0).join(u'|'));
    selectFirstRow();
    EXPECT_TRUE(waitFor([&] { return buttonEnabled(QStringLiteral("Start")); }));
    EXPECT_FALSE(buttonEnabled(QStringLiteral("Stop")));

    // Start goes on where the killed run stopped: the file comes out whole,
    // and the site sent far less than the stream twice.
    test::TestResponse whole;
    whole.generatedSize = kStreamSize;
    site_.server().route("/stream/720.flv", whole);
    clickMain(place::kStart);
    EXPECT_TRUE(waitForFile(QStringLiteral("My clip.flv"), test::patternBytes(0, kStreamSize)))
        << qPrintable(documentsFiles().join(u' '));
    EXPECT_LT(site_.server().bodyBytesSent("/stream/720.flv"), 2 * kStreamSize);
}

TEST_F(KeptListTest, AfterACrashADownloadOverSeveralConnectionsGoesOnWithEachOfItsParts)
{
    constexpr qint64 kSize = 24 * 1024 * 1024;
    // A server that holds every connection to a rate: Auto (the default)
    // opens more, each fetching its own part of the one file.
    test::TestResponse limited;
    limited.generatedSize = kSize;
    limited.etag = "\"73055-720\"";
    limited.bytesPerSecond = 512 * 1024;
    site_.offerVideo("/73055", {}, limited);
    startProgram();
    turnAutostartOn();
    addRow("/73055");
    const auto shownPercent = [&] { return firstRow().value(2).chopped(1).toInt(); };
    // The list file says which parts are missing before the first byte
    // lands out of order.
    ASSERT_TRUE(waitFor([&] { return !kept(QStringLiteral("ranges")).value(0).isEmpty() && shownPercent() >= 20; },
                        90s))
        << qPrintable(firstRow().join(u'|'));
    const int shownBefore = shownPercent();
    killProgram();
    const qsizetype asked = site_.server().requestsFor("/stream/720.flv").size();
    // Parts beyond the stream's start with their ends, asked for from `from` on.
    const auto partsAsked = [&](qsizetype from) {
        const QList<test::ReceivedRequest> requests = site_.server().requestsFor("/stream/720.flv");
        int parts = 0;
        for (qsizetype i = from; i < requests.size(); ++i) {
            const std::optional<test::AskedRange> range = test::askedRange(requests.at(i));
            parts += range && range->first > 0 && range->last >= 0 ? 1 : 0;
        }
        return parts;
    };
    // More than one connection ran before the kill.
    EXPECT_GE(partsAsked(0), 1);

    startProgram();
    ASSERT_TRUE(waitFor([&] { return listRows().size() == 1; }));
    // Back with what was kept of it, which the list file has at most a
    // second late.
    EXPECT_GT(shownPercent(), 0) << qPrintable(firstRow().join(u'|'));
    EXPECT_LE(shownPercent(), shownBefore) << qPrintable(firstRow().join(u'|'));
    selectFirstRow();
    ASSERT_TRUE(waitFor([&] { return buttonEnabled(QStringLiteral("Start")); }));
    test::TestResponse open = limited;
    open.bytesPerSecond = 0;
    site_.server().route("/stream/720.flv", open);
    clickMain(place::kStart);
    EXPECT_TRUE(waitForFile(QStringLiteral("My clip.flv"), test::patternBytes(0, kSize)))
        << qPrintable(documentsFiles().join(u' '));

    // Each part went on where it stopped: after the restart the site was
    // asked for ranges beyond the stream's start, with their ends, and sent
    // far less than the stream twice.
    EXPECT_GE(partsAsked(asked), 1);
    EXPECT_LT(site_.server().bodyBytesSent("/stream/720.flv"), kSize * 3 / 2);
}

TEST_F(KeptListTest, AfterACrashDuringAConversionStartConvertsWithoutDownloadingAgain)
{
    constexpr int kMpeg = 2;
    putSlowFfmpegOnPath();
    const QByteArray video = testVideo(4);
    test::TestResponse stream;
    stream.body = video;
    site_.offerVideo("/73055", {}, stream);
    startProgram();
    chooseFormat(kMpeg);
    turnAutostartOn();
    addRow("/73055");
    ASSERT_TRUE(waitFor([&] { return converting(); }, 60s));
    killProgram();
    const qsizetype streamRequests = site_.requestsFor("/stream/720.flv").size();

    startProgram();
    ASSERT_TRUE(waitFor([&] { return firstRow().value(0) == u"My clip"; }));
    selectFirstRow();
    ASSERT_TRUE(waitFor([&] { return buttonEnabled(QStringLiteral("Start")); }));
    clickMain(place::kStart);
    const QStringList converted{QStringLiteral("My clip.flv"), QStringLiteral("My clip.mpeg")};
    EXPECT_TRUE(waitFor([&] { return documentsFiles() == converted; }, 60s)) << qPrintable(documentsFiles().join(u' '));
    EXPECT_EQ(documentsFile(QStringLiteral("My clip.flv")), video);
    EXPECT_EQ(site_.requestsFor("/stream/720.flv").size(), streamRequests);
}

TEST_F(KeptListTest, AListFileThatCannotBeReadIsMovedAsideWithOneBoxAndTheProgramGoesOn)
{
    QDir().mkpath(QFileInfo(listFile()).absolutePath());
    QFile broken(listFile());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(8192, '\x5a'));
    broken.close();
    site_.offerVideo("/73055");

    startProgram();
    const std::optional<WindowId> box = waitForWindow(QStringLiteral("^Error"));
    ASSERT_TRUE(box);
    const QString said = boxText();
    const QStringList aside = QDir(QFileInfo(listFile()).absolutePath())
                                  .entryList({QStringLiteral("downloads.sqlite.broken-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    const QString asidePath = QFileInfo(listFile()).absolutePath() + QLatin1Char('/') + aside.first();
    EXPECT_TRUE(said.contains(asidePath)) << qPrintable(said);
    QFile kept(asidePath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(8192, '\x5a'));

    answerBox(*box);
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("^Error")));
    EXPECT_TRUE(listRows().isEmpty());
    addRow("/73055");
    EXPECT_TRUE(visibleWindows(QStringLiteral("^Error")).isEmpty());
}

TEST_F(KeptListTest, RemoveDeletesTheJobsPartialFile)
{
    site_.offerVideo("/73055", {}, streamPausedHalfWay());
    QFile other(documents() + QStringLiteral("/mine.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    startProgram();
    turnAutostartOn();
    addRow("/73055");
    ASSERT_TRUE(waitFor([&] { return firstRow().value(2) == u"50%"; }, 60s));
    ASSERT_EQ(documentsFiles().size(), 2) << qPrintable(documentsFiles().join(u' '));

    selectFirstRow();
    clickMain(place::kStop);
    ASSERT_TRUE(waitFor([&] { return buttonEnabled(QStringLiteral("Remove")); }));
    clickMain(place::kRemove);
    EXPECT_TRUE(waitFor([&] { return listRows().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return documentsFiles() == QStringList{QStringLiteral("mine.txt")}; }))
        << qPrintable(documentsFiles().join(u' '));
}

}  // namespace
}  // namespace lumetta::blackbox
