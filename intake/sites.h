#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace lumetta::sites {

// The sites' own domains, as the recogniser matches them.
namespace domain {
inline const QString kLumetta = QStringLiteral("lumetta.com");
inline const QString kYouTube = QStringLiteral("youtube.com");
inline const QString kYouTubeShort = QStringLiteral("youtu.be");
inline const QString kGoogleVideoHost = QStringLiteral("video.google.");  // any top-level domain
inline const QString kGoogleVideo = QStringLiteral("video.google.com");
inline const QString kBreak = QStringLiteral("break.com");
inline const QString kMySpace = QStringLiteral("myspace.com");
inline const QString kDailymotion = QStringLiteral("dailymotion.com");
inline const QString kTeacherTube = QStringLiteral("teachertube.com");
inline const QString kTangle = QStringLiteral("tangle.com");
inline const QString kFacebook = QStringLiteral("facebook.com");
inline const QString kGodTube = QStringLiteral("godtube.com");
inline const QString kVimeo = QStringLiteral("vimeo.com");
inline const QString kBlip = QStringLiteral("blip.tv");
inline const QString kVeoh = QStringLiteral("veoh.com");
inline const QString kMetacafe = QStringLiteral("metacafe.com");
inline const QString kGuba = QStringLiteral("guba.com");
inline const QString kMegavideo = QStringLiteral("megavideo.com");
inline const QString kPornoTube = QStringLiteral("pornotube.com");
inline const QString kMegaporn = QStringLiteral("megaporn.com");
inline const QString k4tube = QStringLiteral("4tube.com");
inline const QString kBeeg = QStringLiteral("beeg.com");
inline const QString kEMPFlix = QStringLiteral("empflix.com");
inline const QString kPornhub = QStringLiteral("pornhub.com");
inline const QString kYouPorn = QStringLiteral("youporn.com");
inline const QString kYuvutu = QStringLiteral("yuvutu.com");
inline const QString kXVideos = QStringLiteral("xvideos.com");
inline const QString kXHamster = QStringLiteral("xhamster.com");
inline const QString kVho = QStringLiteral("vho.com");
inline const QString kSpankingTube = QStringLiteral("spankingtube.com");
inline const QString kTube8 = QStringLiteral("tube8.com");
inline const QString kGotPorn = QStringLiteral("gotporn.com");
inline const QString kXTube = QStringLiteral("xtube.com");
inline const QString kRude = QStringLiteral("rude.com");
inline const QString kAlphaPorno = QStringLiteral("alphaporno.com");
inline const QString kXNXX = QStringLiteral("xnxx.com");
inline const QString kSpankwire = QStringLiteral("spankwire.com");
inline const QString kKeezMovies = QStringLiteral("keezmovies.com");
inline const QString kTNAFlix = QStringLiteral("tnaflix.com");
inline const QString kSlutload = QStringLiteral("slutload.com");
inline const QString kDrTuber = QStringLiteral("drtuber.com");
inline const QString kCBS = QStringLiteral("cbs.com");
inline const QString kYardSexTube = QStringLiteral("yardsextube.com");
}  // namespace domain

// The primary site: the one with a page grabber.
constexpr int kPrimaryServer = 9;
inline const QString kPrimaryHome = QStringLiteral("http://www.") + domain::kLumetta;
// The example video page shown beside the link box and in "Invalid link".
inline const QString kExampleLink = kPrimaryHome + QStringLiteral("/73055");

// The "Download From" list is built from a table of 41 labels (0 is "Auto",
// the primary site sits at kPrimaryLabel) and an order table of the 40 sites.
constexpr int kLabelCount = 41;
constexpr int kPrimaryLabel = 18;
const std::array<QString, kLabelCount>& downloadFromLabels();
const std::array<int, kLabelCount - 1>& downloadFromOrder();

// The list's items: "Auto", the primary site, then the others in order.
QStringList downloadFromItems();

}  // namespace lumetta::sites
