/*
 * Tests RandomString, which builds text with one drawn character per pattern character, each
 * pattern character choosing the pool it draws from. A parameterised suite draws a long run per
 * pool and checks both that nothing leaves the pool and that the whole pool appears. Further tests
 * cover the empty pattern, mixed patterns, and distinct results for rapid and concurrent calls.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <thread>
#include <vector>

#include "grab/text_decoders.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

const QString kDigits = QStringLiteral("0123456789");
const QString kLower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

struct PoolCase {
    QChar patternChar;
    QString pool;
};

// gtest calls this to name a failing parameter; it prints the pattern character's code in hex
// rather than the pool.
void PrintTo(const PoolCase& c, std::ostream* out)
{
    *out << "pattern character U+" << std::hex << int(c.patternChar.unicode());
}

class RandomStringPoolTest : public testing::TestWithParam<PoolCase> {};

// Long enough that a member of the largest pool (62) is missing with a
// chance of about 1e-12.
constexpr int kDraws = 2000;

// Every character is first asserted to lie in the pool, so a set as large as the pool means each
// of its characters was drawn at least once.
TEST_P(RandomStringPoolTest, DrawsEveryCharacterFromItsPoolAndSeesThemAll)
{
    const QString drawn = RandomString(QString(kDraws, GetParam().patternChar));
    ASSERT_EQ(drawn.size(), kDraws);
    QSet<QChar> seen;
    for (QChar c : drawn) {
        ASSERT_TRUE(GetParam().pool.contains(c)) << QString(c).toStdString();
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), GetParam().pool.size());
}

// The digits act as bits: 1 adds upper case, 2 lower case and 4 digits, so 5 = 4 + 1 gives digits
// and capitals and 7 gives all 62; 8 and 9 also give all 62.
INSTANTIATE_TEST_SUITE_P(
    Digits, RandomStringPoolTest,
    testing::Values(PoolCase{u'1', kUpper}, PoolCase{u'2', kLower}, PoolCase{u'3', kLower + kUpper},
                    PoolCase{u'4', kDigits}, PoolCase{u'5', kDigits + kUpper}, PoolCase{u'6', kDigits + kLower},
                    PoolCase{u'7', kDigits + kLower + kUpper}, PoolCase{u'8', kDigits + kLower + kUpper},
                    PoolCase{u'9', kDigits + kLower + kUpper},
                    // No pool selected: a lower-case letter, as for "2".
                    PoolCase{u'0', kLower}, PoolCase{u'x', kLower}, PoolCase{u' ', kLower},
                    PoolCase{QChar(0x0664), kLower}));  // an Arabic-Indic four is no digit here

TEST(RandomString, EmptyPatternGivesEmptyText)
{
    EXPECT_EQ(RandomString(QString()), QString());
}

TEST(RandomString, FollowsEachPositionOfThePattern)
{
    for (int i = 0; i < 200; ++i) {
        const QString name = RandomString(QStringLiteral("22222222"));
        ASSERT_EQ(name.size(), 8);
        for (QChar c : name)
            ASSERT_TRUE(kLower.contains(c)) << name.toStdString();
        const QString mixed = RandomString(QStringLiteral("1234"));
        ASSERT_EQ(mixed.size(), 4);
        EXPECT_TRUE(kUpper.contains(mixed[0])) << mixed.toStdString();
        EXPECT_TRUE(kLower.contains(mixed[1])) << mixed.toStdString();
        EXPECT_TRUE((kLower + kUpper).contains(mixed[2])) << mixed.toStdString();
        EXPECT_TRUE(kDigits.contains(mixed[3])) << mixed.toStdString();
    }
}

TEST(RandomString, CallsInQuickSuccessionDiffer)
{
    const QString pattern(24, u'9');
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(RandomString(pattern));
    // With 62 to the 24th possible texts a chance repeat is negligible, so any duplicate means two
    // calls drew the same sequence.
    EXPECT_EQ(seen.size(), 1000);
}

TEST(RandomString, CallsFromSeveralThreadsAtOnceDiffer)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 500;
    std::vector<std::vector<QString>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own results[t], and the vectors are read only after
        // every join.
        threads.emplace_back([&results, t] {
            for (int i = 0; i < kCalls; ++i)
                results[t].push_back(RandomString(QStringLiteral("9999999999999999")));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QSet<QString> seen;
    for (const auto& perThread : results) {
        for (const QString& text : perThread) {
            ASSERT_EQ(text.size(), 16);
            seen.insert(text);
        }
    }
    EXPECT_EQ(seen.size(), kThreads * kCalls);
}

}  // namespace
}  // namespace lumetta
