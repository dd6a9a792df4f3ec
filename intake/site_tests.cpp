/*
 * Holds the fixed chain of site tests that recogniseLink walks in order. Each entry gives a name,
 * the host texts that make it apply, a text that rules it out when present, the shape tokens of a
 * video page, and the server number a passing link gets. The table is built on the first call, and
 * that same array is returned after.
 */
#include "intake/site_tests.h"

#include "intake/sites.h"

namespace lumetta::sites {

namespace {

// Exact tokens are matched against the link as typed, any-case ones against its ASCII upper-cased
// form.
ShapeToken exact(const QString& text)
{
    return {text, CaseMode::Exact};
}

ShapeToken anyCase(const QString& text)
{
    return {text, CaseMode::AnyCase};
}

}  // namespace

// The array holds kSiteTestCount entries, so an entry added to the list needs that count raised as
// well.
const std::array<SiteTest, kSiteTestCount>& siteTests()
{
    using namespace domain;
    // Order matters: recogniseLink appends servers in this order, and the click keeps the job of
    // the last passing test, so the test furthest down wins. A test with its third field set, like
    // the first, is skipped for any link holding that text, whatever hosts the link holds. Shapes
    // differ by mode: an exact "watch" fails on "WATCH" in a link, while an any-case "video"
    // matches "VIDEO". Server numbers are not unique, since two tests give 54, so a server alone
    // does not tell which test passed.
    static const std::array<SiteTest, kSiteTestCount> tests = {{
        {QStringLiteral("YouTube"), {kYouTube, kYouTubeShort}, kGoogleVideo,
         {exact(QStringLiteral("v=")), exact(kYouTubeShort.toLower())}, 1},
        {QStringLiteral("Google Video"), {kGoogleVideoHost}, {},
         {anyCase(QStringLiteral("docid=")), anyCase(QStringLiteral("vid="))}, 2},
        {QStringLiteral("Break"), {kBreak}, {},
         {anyCase(QStringLiteral("index")), anyCase(QStringLiteral("usercontent")), anyCase(QStringLiteral("video")),
          anyCase(QStringLiteral("html"))},
         3},
        {QStringLiteral("MySpace"), {kMySpace}, {},
         {anyCase(QStringLiteral("VideoID=")), anyCase(QStringLiteral("/video"))}, 5},
        {QStringLiteral("Dailymotion"), {kDailymotion}, {}, {anyCase(QStringLiteral("video"))}, 7},
        {QStringLiteral("TeacherTube"), {kTeacherTube}, {},
         {anyCase(QStringLiteral("video")), anyCase(QStringLiteral("video_id="))}, 19},
        {QStringLiteral("Tangle"), {kTangle}, {}, {anyCase(QStringLiteral("viewkey="))}, 54},
        {QStringLiteral("Facebook"), {kFacebook}, {}, {anyCase(QStringLiteral("/video"))}, 67},
        {QStringLiteral("GodTube"), {kGodTube}, {},
         {anyCase(QStringLiteral("video")), exact(QStringLiteral("watch"))}, 54},
        {QStringLiteral("Vimeo"), {kVimeo}, {}, {anyCase(QStringLiteral("vimeo"))}, 48},
        {QStringLiteral("Blip"), {kBlip}, {}, {exact(kBlip.toLower())}, 21},
        {QStringLiteral("Veoh"), {kVeoh}, {}, {exact(QStringLiteral("videos")), exact(QStringLiteral("watch"))}, 22},
        {QStringLiteral("Metacafe"), {kMetacafe}, {}, {exact(QStringLiteral("watch"))}, 23},
        {QStringLiteral("Guba"), {kGuba}, {}, {exact(QStringLiteral("watch"))}, 32},
        {QStringLiteral("Megavideo"), {kMegavideo}, {}, {exact(QStringLiteral("v=")), exact(QStringLiteral("d="))}, 37},
        {QStringLiteral("PornoTube"), {kPornoTube}, {}, {exact(QStringLiteral("m=")), exact(QStringLiteral("m/"))}, 8},
        {QStringLiteral("Lumetta"), {kLumetta}, {}, {exact(kLumetta.toLower() + u'/')}, kPrimaryServer},
        {QStringLiteral("Megaporn"), {kMegaporn}, {}, {exact(QStringLiteral("v="))}, 16},
        {QStringLiteral("4tube"), {k4tube}, {}, {exact(QStringLiteral("/videos"))}, 72},
        {QStringLiteral("Beeg"), {kBeeg}, {}, {exact(QStringLiteral("com/"))}, 71},
        {QStringLiteral("EMPFlix"), {kEMPFlix}, {}, {exact(QStringLiteral("/videos"))}, 70},
        {QStringLiteral("Pornhub"), {kPornhub}, {}, {exact(QStringLiteral("view_video"))}, 38},
        {QStringLiteral("YouPorn"), {kYouPorn}, {}, {exact(QStringLiteral("watch"))}, 17},
        {QStringLiteral("Yuvutu"), {kYuvutu}, {},
         {exact(QStringLiteral("video_id")), exact(QStringLiteral("video/"))}, 18},
        {QStringLiteral("XVideos"), {kXVideos}, {}, {exact(QStringLiteral("video"))}, 33},
        {QStringLiteral("xHamster"), {kXHamster}, {},
         {exact(QStringLiteral("movies")), exact(QStringLiteral("videos"))}, 34},
        {QStringLiteral("Vho"), {kVho}, {},
         {anyCase(QStringLiteral("viewvideo")), anyCase(QStringLiteral("videos"))}, 35},
        {QStringLiteral("SpankingTube"), {kSpankingTube}, {}, {anyCase(QStringLiteral("video"))}, 40},
        {QStringLiteral("Tube8"), {kTube8}, {}, {exact(QStringLiteral("tube8"))}, 41},
        {QStringLiteral("GotPorn"), {kGotPorn}, {}, {exact(QStringLiteral("/video"))}, 68},
        {QStringLiteral("XTube"), {kXTube}, kGotPorn,
         {exact(QStringLiteral("play")), exact(QStringLiteral("v=")), exact(QStringLiteral("/video")),
          exact(QStringLiteral("watch.php"))},
         50},
        {QStringLiteral("Rude"), {kRude}, {}, {exact(QStringLiteral("v"))}, 36},
        {QStringLiteral("AlphaPorno"), {kAlphaPorno}, {}, {exact(QStringLiteral("/videos"))}, 81},
        {QStringLiteral("XNXX"), {u'.' + kXNXX}, {}, {exact(QStringLiteral("/video"))}, 55},
        {QStringLiteral("Spankwire"), {kSpankwire}, {}, {exact(QStringLiteral("/video"))}, 56},
        {QStringLiteral("KeezMovies"), {kKeezMovies}, {}, {exact(QStringLiteral("/video"))}, 57},
        {QStringLiteral("TNAFlix"), {kTNAFlix}, {}, {exact(QStringLiteral("/video"))}, 64},
        {QStringLiteral("Slutload"), {kSlutload}, {},
         {exact(QStringLiteral("/watch")), exact(QStringLiteral("/video"))}, 65},
        {QStringLiteral("DrTuber"), {kDrTuber}, {}, {exact(QStringLiteral("/video"))}, 66},
        {QStringLiteral("CBS"), {kCBS}, {}, {exact(QStringLiteral("video")), exact(QStringLiteral("video.php"))}, 53},
    }};
    // Every call returns a reference to this one array, so callers may keep it for the program's
    // life.
    return tests;
}

}  // namespace lumetta::sites
