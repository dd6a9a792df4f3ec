/*
 * Tests recogniseLink, which trims a link and runs it through the chain of site tests: a row whose
 * host appears in the link, compared in any ASCII case, adds its server number when the link also
 * has the row's video-page shape and otherwise counts one invalid link. A table with one case per
 * row, kept in chain order, checks each row's site and number, a passing video page and, where
 * possible, a failing page of the same site. Further tests check the chain against the
 * download-from labels, the sharing of server numbers, and edge cases of case, order, trimming and
 * rows that step aside for another.
 */
#include <gtest/gtest.h>

#include <QMap>

#include "intake/intake_texts.h"
#include "intake/recogniser.h"
#include "intake/site_tests.h"
#include "intake/sites.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

// The table is indexed by the same position as sites::siteTests(), so a row's place must follow
// the chain; server is the number that row adds to a result.
struct RowCase {
    const char* site;
    int32_t server;
    const char* passing;
    // A link of the site without the shape of a video page; null where the
    // shape token is part of the host token itself, so no link can fail.
    const char* failing;
};

// One case per test of the chain, in the chain's order.
const RowCase kRows[] = {
    {"YouTube", 1, "http://www.youtube.com/watch?v=abc123", "http://www.youtube.com/user/someone"},
    {"Google Video", 2, "http://video.google.com/videoplay?docid=123", "http://video.google.com/about"},
    {"Break", 3, "http://www.break.com/index/funny-clip.html", "http://www.break.com/pictures/123"},
    {"MySpace", 5, "http://vids.myspace.com/index.cfm?fuseaction=vids.individual&videoid=123",
     "http://www.myspace.com/someone"},
    {"Dailymotion", 7, "http://www.dailymotion.com/VIDEO/x1abc", "http://www.dailymotion.com/user/someone"},
    {"TeacherTube", 19, "http://www.teachertube.com/viewVideo.php?video_id=123",
     "http://www.teachertube.com/members/someone"},
    {"Tangle", 54, "http://www.tangle.com/view_video?ViewKey=abc", "http://www.tangle.com/groups"},
    {"Facebook", 67, "http://www.facebook.com/Video/video.php?v=123", "http://www.facebook.com/someone"},
    {"GodTube", 54, "http://www.godtube.com/watch/?v=abc", "http://www.godtube.com/WATCH/?v=abc"},
    {"Vimeo", 48, "http://VIMEO.COM/123", nullptr},
    {"Blip", 21, "http://blip.tv/file/123", "http://BLIP.TV/file/123"},
    {"Veoh", 22, "http://www.veoh.com/videos/v123", "http://www.veoh.com/Videos/v123"},
    {"Metacafe", 23, "http://www.metacafe.com/watch/123/clip/", "http://www.metacafe.com/Watch/123/clip/"},
    {"Guba", 32, "http://www.guba.com/watch/123", "http://www.guba.com/browse"},
    {"Megavideo", 37, "http://www.megavideo.com/?d=ABC", "http://www.megavideo.com/?V=ABC"},
    {"PornoTube", 8, "http://www.pornotube.com/media.php?m=123", "http://www.pornotube.com"},
    {"Lumetta", 9, "http://www.lumetta.com/73055", "http://www.lumetta.com"},
    {"Megaporn", 16, "http://www.megaporn.com/video/?v=ABC", "http://www.megaporn.com/video/"},
    {"4tube", 72, "http://www.4tube.com/videos/123/clip", "http://www.4tube.com/Videos/123/clip"},
    {"Beeg", 71, "http://beeg.com/123", "http://beeg.com"},
    {"EMPFlix", 70, "http://www.empflix.com/videos/clip-123.html", "http://www.empflix.com/channels"},
    {"Pornhub", 38, "http://www.pornhub.com/view_video.php?viewkey=123", "http://www.pornhub.com/categories"},
    {"YouPorn", 17, "http://www.youporn.com/watch/123/clip/", "http://www.youporn.com/browse"},
    {"Yuvutu", 18, "http://www.yuvutu.com/modules.php?name=Video&op=view&video_id=123",
     "http://www.yuvutu.com/modules.php?name=Members"},
    {"XVideos", 33, "http://www.xvideos.com/tags", "http://www.XVIDEOS.COM/tags"},
    {"xHamster", 34, "http://xhamster.com/movies/123/clip.html", "http://xhamster.com/Movies/123/clip.html"},
    {"Vho", 35, "http://www.vho.com/ViewVideo.aspx?id=123", "http://www.vho.com/photos"},
    {"SpankingTube", 40, "http://www.spankingtube.com/Video/123", "http://www.spankingtube.com/tags"},
    {"Tube8", 41, "http://www.tube8.com/amateur/clip/123/", "http://www.TUBE8.com/amateur/clip/123/"},
    {"GotPorn", 68, "http://www.gotporn.com/video/123", "http://www.gotporn.com/Video/123"},
    {"XTube", 50, "http://www.xtube.com/watch.php?v=abc", "http://www.xtube.com/community"},
    {"Rude", 36, "http://www.rude.com/view/123", "http://www.rude.com/123"},
    {"AlphaPorno", 81, "http://www.alphaporno.com/videos/clip/", "http://www.alphaporno.com/categories"},
    {"XNXX", 55, "http://video.xnxx.com/video123/clip", "http://www.xnxx.com/Video123/clip"},
    {"Spankwire", 56, "http://www.spankwire.com/clip/video123/", "http://www.spankwire.com/categories"},
    {"KeezMovies", 57, "http://www.keezmovies.com/video/clip-123", "http://www.keezmovies.com/categories"},
    {"TNAFlix", 64, "http://www.tnaflix.com/amateur/clip/video123", "http://www.tnaflix.com/channels"},
    {"Slutload", 65, "http://www.slutload.com/watch/abc/clip.html", "http://www.slutload.com/Watch/abc"},
    {"DrTuber", 66, "http://www.drtuber.com/video/123/clip", "http://www.drtuber.com/categories"},
    {"CBS", 53, "http://www.cbs.com/video/123", "http://www.cbs.com/shows"},
};

// The parameter is a position shared by kRows and siteTests().
class SiteRowTest : public testing::TestWithParam<int> {
protected:
    const RowCase& row() const { return kRows[GetParam()]; }
};

// Catches a table that has fallen out of step with the chain after a row is added or moved.
TEST_P(SiteRowTest, TheCaseMatchesTheChainRow)
{
    const sites::SiteTest& test = sites::siteTests()[GetParam()];
    EXPECT_EQ(test.site, QString::fromLatin1(row().site));
    EXPECT_EQ(test.server, row().server);
}

// servers holding just this row's number shows no other row matched the page and none counted it
// invalid, so newestServer is that number too.
TEST_P(SiteRowTest, AVideoPageGivesOneJobOfTheSite)
{
    const RecogniseResult result = recogniseLink(QString::fromLatin1(row().passing));
    EXPECT_EQ(result.servers, QList<int32_t>{row().server});
    EXPECT_EQ(result.invalidCount, 0);
    EXPECT_TRUE(result.accepted());
    EXPECT_EQ(result.newestServer(), row().server);
}

// Builds names such as 2_GoogleVideo for index 1: the 1-based position keeps names unique and in
// chain order, and the space goes because a gtest name may hold only letters, digits and
// underscores.
std::string rowName(const testing::TestParamInfo<int>& info)
{
    QString name = QString::fromLatin1(kRows[info.param].site);
    name.remove(u' ');
    return QStringLiteral("%1_%2").arg(info.param + 1).arg(name).toStdString();
}

// Range is half-open, giving one instance for each of the kSiteTestCount rows; kRows must have
// that many, which HasOneCasePerRow checks.
INSTANTIATE_TEST_SUITE_P(Chain, SiteRowTest, testing::Range(0, sites::kSiteTestCount), rowName);

// Shares row() but is instantiated only over rows with a failing link.
class FailingRowTest : public SiteRowTest {};

TEST_P(FailingRowTest, AnotherPageOfTheSiteIsAnInvalidLink)
{
    // One invalid and no servers shows the site's own row found its host but not its shape, and no
    // other row matched.
    const RecogniseResult result = recogniseLink(QString::fromLatin1(row().failing));
    EXPECT_TRUE(result.servers.isEmpty());
    EXPECT_EQ(result.invalidCount, 1);
    EXPECT_FALSE(result.accepted());
    EXPECT_EQ(result.newestServer(), std::nullopt);
}

// Vimeo, row 10, is the only null in the table, so every other index is returned.
std::vector<int> rowsThatCanFail()
{
    std::vector<int> rows;
    for (int i = 0; i < sites::kSiteTestCount; ++i) {
        if (kRows[i].failing != nullptr)
            rows.push_back(i);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Chain, FailingRowTest, testing::ValuesIn(rowsThatCanFail()), rowName);

// Covers Vimeo, which FailingRowTest leaves out: even the bare host in capitals passes with 48.
TEST(SiteChain, VimeoCannotFailItsShapeTokenIsInItsHostToken)
{
    EXPECT_EQ(recogniseLink(QStringLiteral("http://VIMEO.COM")).servers, QList<int32_t>{48});
}

// A longer chain would make the Range above read past the end of kRows; this catches a table that
// is too short or too long.
TEST(SiteChain, HasOneCasePerRow)
{
    EXPECT_EQ(std::size(kRows), std::size_t(sites::kSiteTestCount));
}

// QMap groups the sites under each number in chain order, so Tangle, row 7, comes before GodTube,
// row 9, as the expected list has them.
TEST(SiteChain, EveryServerNumberNamesOneSiteButTangleAndGodTubeShare54)
{
    QMap<int32_t, QStringList> sitesByServer;
    for (const sites::SiteTest& test : sites::siteTests())
        sitesByServer[test.server].append(test.site);
    for (auto it = sitesByServer.cbegin(); it != sitesByServer.cend(); ++it) {
        if (it.key() == 54)
            EXPECT_EQ(it.value(), (QStringList{QStringLiteral("Tangle"), QStringLiteral("GodTube")}));
        else
            EXPECT_EQ(it.value().size(), 1) << it.key();
    }
}

TEST(SiteChain, AgreesWithTheDownloadFromLabels)
{
    // Each label names a domain that one test of the chain recognises, save
    // "Auto", "Facebook" (no domain shown) and YardSexTube (no test).
    const auto& labels = sites::downloadFromLabels();
    // Starts at index 1, so the first label is never checked.
    for (int i = 1; i < sites::kLabelCount; ++i) {
        // Labels are lower-cased before the search, so a label matches only hosts written in lower
        // case, and kYardSexTube must itself be lower case to be skipped.
        const QString label = labels[i].toLower();
        if (label == QStringLiteral("facebook") || label == sites::domain::kYardSexTube)
            continue;
        bool recognised = false;
        for (const sites::SiteTest& test : sites::siteTests()) {
            for (const QString& host : test.hosts)
                recognised = recognised || label.contains(host.mid(host.startsWith(u'.') ? 1 : 0));
        }
        EXPECT_TRUE(recognised) << labels[i].toStdString();
    }
}

// Recognising one link: the site tests that apply and what they make of it.
struct LinkCase {
    const char* what;
    QString link;
    QList<int32_t> servers;
    int invalidCount;
};

class LinkCaseTest : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkCaseTest, GivesTheJobsAndMessagesOfTheTestsThatApply)
{
    const RecogniseResult result = recogniseLink(GetParam().link);
    EXPECT_EQ(result.servers, GetParam().servers);
    EXPECT_EQ(result.invalidCount, GetParam().invalidCount);
}

// The empty list for cases where no row passes.
const QList<int32_t> kNone;

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, LinkCaseTest,
    testing::Values(
        LinkCase{"PrimaryDomainInCapitals", QStringLiteral("http://www.LUMETTA.COM/73055"), kNone, 1},
        LinkCase{"PrimaryDomainWithoutSlash", QStringLiteral("http://www.lumetta.com?v=73055"), kNone, 1},
        LinkCase{"YouTubeKeyInCapitals", QStringLiteral("http://www.youtube.com/watch?V=abc"), kNone, 1},
        LinkCase{"YouTubeShortLink", QStringLiteral("http://youtu.be/abc"), {1}, 0},
        LinkCase{"YouTubeShortLinkInCapitals", QStringLiteral("http://YOUTU.BE/abc"), kNone, 1},
        LinkCase{"YouTubeWithGoogleVideoJudgedByGoogleVideo",
                 QStringLiteral("http://www.youtube.com/watch?v=1&next=video.google.com/videoplay?docid=5"), {2}, 0},
        LinkCase{"YouTubeWithGoogleVideoSkippedSilently",
                 QStringLiteral("http://www.youtube.com/watch?v=1&next=VIDEO.GOOGLE.COM/about"), kNone, 1},
        LinkCase{"GoogleVideoOfAnyTopLevelDomain", QStringLiteral("http://video.google.de/videoplay?DocId=5"), {2}, 0},
        LinkCase{"XTubeWithGotPornJudgedByGotPorn",
                 QStringLiteral("http://www.gotporn.com/video/1?from=xtube.com/watch.php"), {68}, 0},
        LinkCase{"XTubeWithGotPornInCapitalsSkippedSilently",
                 QStringLiteral("http://www.GOTPORN.COM/?from=xtube.com/watch.php"), kNone, 1},
        LinkCase{"RudeAnyLowerCaseV", QStringLiteral("http://www.rude.com/?clip=love"), {36}, 0},
        LinkCase{"RudeOnlyCapitalV", QStringLiteral("http://www.rude.com/V/123"), kNone, 1},
        LinkCase{"TwoSitesBothPass", QStringLiteral("http://www.lumetta.com/73055?via=youtube.com/watch?v=1"), {1, 9},
                 0},
        LinkCase{"TwoSitesTheLaterRowFails", QStringLiteral("http://www.youtube.com/watch?v=1&via=LUMETTA.COM/1"),
                 {1}, 1},
        LinkCase{"TwoSitesBothFail", QStringLiteral("http://www.LUMETTA.COM/?via=youtube.com"), kNone, 2},
        LinkCase{"TangleAndGodTubeShareTheirNumber",
                 QStringLiteral("http://www.godtube.com/watch?via=tangle.com/?viewkey=1"), {54, 54}, 0},
        LinkCase{"XnxxWithoutADotBeforeIsNoSite", QStringLiteral("http://xnxx.com/video123"), kNone, 0},
        LinkCase{"UnknownSite", QStringLiteral("http://www.example.com/video/123"), kNone, 0},
        LinkCase{"Empty", QString(), kNone, 0},
        // Only a to z are compared in any case: a dotless i is no I.
        LinkCase{"OnlyAsciiLettersMatchInAnyCase", QStringLiteral(u"http://v\u0131meo.com/123"), kNone, 0},
        LinkCase{"BlanksAroundAreIgnored", QStringLiteral(" \t http://www.lumetta.com/73055 \r\n"), {9}, 0}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.what); });

TEST(RecogniseLink, TrimsBlanksAndControlCharactersAtBothEndsOnly)
{
    // Only the ends go: the inner space and the x stay in link.
    EXPECT_EQ(recogniseLink(QStringLiteral("\x01 \t http://www.lumetta.com/73055 x\r\n\x1f ")).link,
              QStringLiteral("http://www.lumetta.com/73055 x"));
    // A no-break space is no control character: it stays, and the link
    // still holds the site's shape.
    const RecogniseResult nbsp = recogniseLink(QStringLiteral(u"\u00a0http://www.lumetta.com/73055"));
    EXPECT_EQ(nbsp.link, QStringLiteral(u"\u00a0http://www.lumetta.com/73055"));
    EXPECT_EQ(nbsp.servers, QList<int32_t>{9});
    // A link of blanks only trims to nothing.
    EXPECT_EQ(recogniseLink(QStringLiteral(" \t\r\n")).link, QString());
}

// Results follow chain order, not link order: YouTube, row 1, gives 1, Lumetta, row 17, gives 9
// and Beeg, row 20, gives 71, so although the link starts with Lumetta the newest server is 71.
TEST(RecogniseLink, TheNewestJobIsTheOneOfTheLastPassingRow)
{
    const RecogniseResult result =
        recogniseLink(QStringLiteral("http://www.lumetta.com/73055?via=youtube.com/watch?v=1&beeg.com/2"));
    EXPECT_EQ(result.servers, (QList<int32_t>{1, 9, 71}));
    EXPECT_EQ(result.newestServer(), 71);
}

TEST(InvalidLinkMessage, NamesTheExamplePageOfThePrimarySite)
{
    EXPECT_EQ(texts::invalidLinkMessage(), QStringLiteral("Invalid link. Example: http://www.lumetta.com/73055"));
}

}  // namespace
}  // namespace lumetta
