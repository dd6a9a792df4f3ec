#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace lumetta::sites {

enum class CaseMode { Exact, AnyCase };

struct ShapeToken {
    QString text;
    CaseMode mode;
};

// One test of the recogniser's chain. The test applies when the link holds
// one of `hosts` (in any case) and, when `unless` is set, does not hold
// `unless` (in any case). It passes when the link also holds one of
// `shapes`, each compared in its own case mode.
struct SiteTest {
    QString site;
    QStringList hosts;
    QString unless;
    QList<ShapeToken> shapes;
    int32_t server;
};

constexpr int kSiteTestCount = 40;

// The chain, in the order in which the tests run.
const std::array<SiteTest, kSiteTestCount>& siteTests();

}  // namespace lumetta::sites
