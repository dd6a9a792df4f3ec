/*
 * Checks the site choices offered for downloading. The flat item list starts with Auto, then the
 * primary site, then the rest in a fixed order. The order table names each label index once, from
 * 1 up to kLabelCount - 1. The example link is a page of the primary site.
 */
#include <gtest/gtest.h>

#include <set>

#include "intake/sites.h"

namespace lumetta {
namespace {

TEST(DownloadFromList, AutoThenThePrimarySiteThenTheOthersInOrder)
{
    const QStringList items = sites::downloadFromItems();
    // The count is fixed, so adding or dropping a site must be matched here.
    ASSERT_EQ(items.size(), 41);
    EXPECT_EQ(items[0], QStringLiteral("Auto"));
    EXPECT_EQ(items[1], QStringLiteral("Lumetta.com"));
    EXPECT_EQ(items[2], QStringLiteral("YouTube.com"));
    EXPECT_EQ(items[3], QStringLiteral("Facebook"));
    // Spot-checks the middle of the order: these two entries must sit next to each other, in this
    // order.
    EXPECT_EQ(items.indexOf(QStringLiteral("SpankingTube.com")) + 1,
              items.indexOf(QStringLiteral("TeacherTube.com")));
    EXPECT_EQ(items[40], QStringLiteral("Beeg.com"));
    EXPECT_EQ(items.count(QStringLiteral("Lumetta.com")), 1);
}

TEST(DownloadFromList, TheOrderTableListsEverySiteOnce)
{
    const auto& order = sites::downloadFromOrder();
    const std::set<int> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), order.size());
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), sites::kLabelCount - 1);
    EXPECT_EQ(sites::downloadFromLabels()[sites::kPrimaryLabel], QStringLiteral("Lumetta.com"));
    // The primary site sits between SpankingTube and TeacherTube in the order.
    const auto& labels = sites::downloadFromLabels();
    // The primary label must be in the order and not at either end, or primary - 1 and primary + 1
    // would read outside the table.
    const auto primary = std::find(order.begin(), order.end(), sites::kPrimaryLabel);
    EXPECT_EQ(labels[*(primary - 1)], QStringLiteral("SpankingTube.com"));
    EXPECT_EQ(labels[*(primary + 1)], QStringLiteral("TeacherTube.com"));
}

TEST(DownloadFromList, TheExampleAddressIsThePrimarySitesPage)
{
    EXPECT_EQ(sites::kExampleLink, QStringLiteral("http://www.lumetta.com/73055"));
}

}  // namespace
}  // namespace lumetta
