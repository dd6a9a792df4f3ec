/*
 * Table-driven checks of explode(separator, text, limit). Each ExplodeCase row gives the inputs
 * and the expected pieces, and INSTANTIATE_TEST_SUITE_P runs the single Splits test once per row.
 * Together the rows fix how explode treats separators in a row or at either end, limits, empty
 * text and separators, case, and text that stops at a NUL.
 */
#include <gtest/gtest.h>

#include "conversion/explode.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

// One row of the table; `what` also becomes the generated test name, so gtest requires it to be
// unique and made only of letters, digits and underscores.
struct ExplodeCase {
    const char* what;
    QString separator;
    QString text;
    // Per the rows, 0 means no limit. A positive value caps the piece count, with the last piece
    // keeping the rest: "a:b:c" with 2 gives "a", "b:c". A negative value gives an empty list.
    int32_t limit;
    QStringList pieces;
};

class ExplodeTest : public testing::TestWithParam<ExplodeCase> {};

TEST_P(ExplodeTest, Splits)
{
    // Compares whole lists, so both the number and the order of the pieces must match.
    EXPECT_EQ(explode(GetParam().separator, GetParam().text, GetParam().limit), GetParam().pieces);
}

const QString kColon = QStringLiteral(":");

// The NUL is added as a QChar because a C string would end there; the QString keeps it. The NUL
// rows show explode ignoring everything from it onward.
QString withNul(const char* before, const char* after)
{
    return QString::fromLatin1(before) + QChar(u'\0') + QString::fromLatin1(after);
}

// The last argument names each instance after its row's `what`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplodeTest,
    testing::Values(
        ExplodeCase{"ConverterTime", kColon, QStringLiteral("00:03:25.12"), 0, {"00", "03", "25.12"}},
        ExplodeCase{"TwoSeparatorsInARow", kColon, QStringLiteral("a::b"), 0, {"a", "", "b"}},
        ExplodeCase{"LeadingSeparator", kColon, QStringLiteral(":a"), 0, {"", "a"}},
        ExplodeCase{"TrailingSeparator", kColon, QStringLiteral("a:b:"), 0, {"a", "b"}},
        ExplodeCase{"EmptyPieceBeforeTrailingSeparator", kColon, QStringLiteral("a::"), 0, {"a", ""}},
        ExplodeCase{"SeparatorAlone", kColon, QStringLiteral(":"), 0, {""}},
        ExplodeCase{"NoSeparator", kColon, QStringLiteral("abc"), 0, {"abc"}},
        ExplodeCase{"LimitKeepsTheRest", kColon, QStringLiteral("a:b:c"), 2, {"a", "b:c"}},
        ExplodeCase{"LimitKeepsATrailingSeparator", kColon, QStringLiteral("a:b:"), 2, {"a", "b:"}},
        ExplodeCase{"LimitOne", kColon, QStringLiteral("a:b:c"), 1, {"a:b:c"}},
        ExplodeCase{"LimitOfThePieceCount", kColon, QStringLiteral("a:b:c"), 3, {"a", "b", "c"}},
        ExplodeCase{"LimitAboveThePieceCount", kColon, QStringLiteral("a:b:c"), 9, {"a", "b", "c"}},
        ExplodeCase{"NegativeLimit", kColon, QStringLiteral("a:b"), -1, {}},
        ExplodeCase{"EmptyText", kColon, QString(), 0, {}},
        ExplodeCase{"EmptySeparator", QString(), QStringLiteral("a:b"), 0, {"a:b"}},
        ExplodeCase{"EmptySeparatorEmptyText", QString(), QString(), 0, {}},
        ExplodeCase{"LongerSeparator", QStringLiteral(", "), QStringLiteral("a, b,c, "), 0, {"a", "b,c"}},
        ExplodeCase{"CaseSensitive", QStringLiteral("X"), QStringLiteral("axbXc"), 0, {"axb", "c"}},
        ExplodeCase{"TextEndsAtNul", kColon, withNul("a:b", ":c"), 0, {"a", "b"}},
        ExplodeCase{"NulFirstGivesNoPiece", kColon, withNul("", "a:b"), 0, {}},
        ExplodeCase{"NulWithEmptySeparator", QString(), withNul("ab", "c"), 0, {"ab"}}),
    [](const testing::TestParamInfo<ExplodeCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace lumetta
