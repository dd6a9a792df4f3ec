/*
 * Holds the "Download From" choices: a table of 41 labels, index 0 being "Auto", and an order
 * table listing each of indices 1 to 40 once. downloadFromItems combines the two, putting "Auto"
 * and the primary label first and the rest in the order table's sequence. Both tables are
 * function-local statics, built on the first call and returned by reference.
 */
#include "intake/sites.h"

namespace lumetta::sites {

const std::array<QString, kLabelCount>& downloadFromLabels()
{
    // Positions matter: kPrimaryLabel (18) must stay the primary site's label, and the order table
    // names entries only by their index here.
    static const std::array<QString, kLabelCount> labels = {
        QStringLiteral("Auto"),
        QStringLiteral("YouTube.com"),
        QStringLiteral("Facebook"),
        QStringLiteral("Tangle.com"),
        QStringLiteral("GodTube.com"),
        QStringLiteral("Vimeo.com"),
        QStringLiteral("Dailymotion.com"),
        QStringLiteral("Break.com"),
        QStringLiteral("CBS.com"),
        QStringLiteral("Megavideo.com"),
        QStringLiteral("SpankWire.com"),
        QStringLiteral("Veoh.com"),
        QStringLiteral("Metacafe.com"),
        QStringLiteral("XNXX.com"),
        QStringLiteral("Megaporn.com"),
        QStringLiteral("Pornhub.com"),
        QStringLiteral("KeezMovies.com"),
        QStringLiteral("TNAFlix.com"),
        QStringLiteral("Lumetta.com"),
        QStringLiteral("Slutload.com"),
        QStringLiteral("DrTuber.com"),
        QStringLiteral("PornoTube.com"),
        QStringLiteral("SpankingTube.com"),
        QStringLiteral("TeacherTube.com"),
        QStringLiteral("YouPorn.com"),
        QStringLiteral("Yuvutu.com"),
        QStringLiteral("XVideos.com"),
        QStringLiteral("xHamster.com"),
        QStringLiteral("Vho.com"),
        QStringLiteral("Tube8.com"),
        QStringLiteral("XTube.com"),
        QStringLiteral("Rude.com"),
        QStringLiteral("Guba.com"),
        QStringLiteral("Blip.tv"),
        QStringLiteral("Vids.MySpace.com"),
        QStringLiteral("Video.Google.com"),
        QStringLiteral("4tube.com"),
        QStringLiteral("EMPFlix.com"),
        QStringLiteral("AlphaPorno.com"),
        QStringLiteral("YardSexTube.com"),
        QStringLiteral("Beeg.com"),
    };
    return labels;
}

const std::array<int, kLabelCount - 1>& downloadFromOrder()
{
    // The primary site comes between SpankingTube and TeacherTube.
    static const std::array<int, kLabelCount - 1> order = {
        1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21,
        22, 18, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
    };
    return order;
}

QStringList downloadFromItems()
{
    const auto& labels = downloadFromLabels();
    QStringList items{labels[0], labels[kPrimaryLabel]};
    for (int index : downloadFromOrder()) {
        // The primary label is already second, so its entry in the order table is skipped rather
        // than listed twice. With 18 placed between 22 and 23, the items run "Auto", label 18,
        // labels 1 to 17, 19 to 22, then 23 to 40: 41 items in all.
        if (index != kPrimaryLabel)
            items.append(labels[index]);
    }
    return items;
}

}  // namespace lumetta::sites
