/*
 * Checks TimeToSec, which turns a clock time into seconds. A value-parameterised suite lists texts
 * that must read, and a second suite lists texts that must throw TimeConversionError. Readable
 * texts may have blanks around them, one- or two-digit fields, a fraction after "." or ",", or
 * only hours and minutes. A blank text reads as 0. Refused texts include hours of 24 or more,
 * minutes or seconds of 60, extra fields, stray characters, signs and non-ASCII digits. A last
 * test checks that the error message quotes the text it refused.
 */
#include <gtest/gtest.h>

#include "conversion/time_text.h"
#include "support/qt_printers.h"

namespace lumetta {
namespace {

struct TimeCase {
    QString text;
    double seconds;
};

// Prints the case as its quoted text, so that a failing parameter shows which string it was.
void PrintTo(const TimeCase& c, std::ostream* out)
{
    *out << '"' << c.text.toStdString() << '"';
}

class TimeToSecTest : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeToSecTest, ReadsSeconds)
{
    // A tolerance is needed because fractions such as 205.12 have no exact double. The cases
    // "00:00:01.123456" and "00:00:01.0009" show that digits past the thousandths are dropped, not
    // rounded.
    EXPECT_NEAR(TimeToSec(GetParam().text), GetParam().seconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Times, TimeToSecTest,
    testing::Values(TimeCase{QStringLiteral("00:01:07"), 67}, TimeCase{QStringLiteral("  00:01:07 "), 67},
                    TimeCase{QStringLiteral("\t00:01:07\r\n"), 67}, TimeCase{QString(), 0},
                    TimeCase{QStringLiteral(" \r "), 0}, TimeCase{QStringLiteral("00:01:07.25"), 67.25},
                    TimeCase{QStringLiteral("00:01:07,25"), 67.25}, TimeCase{QStringLiteral("00:03:25.12"), 205.12},
                    TimeCase{QStringLiteral("00:00:00.5"), 0.5}, TimeCase{QStringLiteral("00:00:01.123456"), 1.123},
                    TimeCase{QStringLiteral("00:00:01.0009"), 1.0},
                    TimeCase{QStringLiteral("01:00:00"), 3600}, TimeCase{QStringLiteral("23:59:59.999"), 86399.999},
                    // One-digit fields and a time without seconds read too.
                    TimeCase{QStringLiteral("0:1:7"), 67}, TimeCase{QStringLiteral("1:02"), 3720}));

class TimeToSecRefusalTest : public testing::TestWithParam<QString> {};

TEST_P(TimeToSecRefusalTest, RaisesAConversionError)
{
    // The texts refused include a field of three digits, a missing or empty field, a fourth field,
    // a dangling or doubled fraction, and a comma fraction on a minutes:seconds text.
    EXPECT_THROW(TimeToSec(GetParam()), TimeConversionError);
}

INSTANTIATE_TEST_SUITE_P(
    NoTimes, TimeToSecRefusalTest,
    testing::Values(QStringLiteral("25:00:00"), QStringLiteral("24:00:00"), QStringLiteral("100:00:00"),
                    QStringLiteral("00:60:00"), QStringLiteral("00:00:60"), QStringLiteral("N/A"),
                    QStringLiteral("-00:00:00.03"), QStringLiteral("7"), QStringLiteral("abc"),
                    QStringLiteral("00:01:07:00"), QStringLiteral("00:01:07."), QStringLiteral("00:01:07.25.3"),
                    QStringLiteral("00:01,5"), QStringLiteral("00 :01:07"), QStringLiteral("001:00:00"),
                    QStringLiteral("00:01:07 x"), QStringLiteral("12:00 PM"), QStringLiteral("2009-01-01 00:01:07"),
                    QStringLiteral(u"\u0660\u0660:\u0660\u0661:\u0660\u0667"), QStringLiteral(":01:07"),
                    QStringLiteral("00::07")));

// Relies on the catch: if TimeToSec returns, FAIL records the missing error. The message wraps the
// rejected text in double quotes.
TEST(TimeToSec, TheErrorNamesTheText)
{
    try {
        TimeToSec(QStringLiteral("25:00:00"));
        FAIL() << "no error";
    } catch (const TimeConversionError& error) {
        EXPECT_STREQ(error.what(), "\"25:00:00\" is not a valid time");
    }
}

}  // namespace
}  // namespace lumetta
