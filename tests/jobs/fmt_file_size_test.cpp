#include <gtest/gtest.h>

#include "jobs/fmt_file_size.h"

namespace lumetta {
namespace {

struct SizeCase {
    int64_t size;
    const char* text;
};

class FmtFileSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FmtFileSizeTest, FormatsTheByteCount)
{
    EXPECT_EQ(FmtFileSize(GetParam().size).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FmtFileSizeTest,
    testing::Values(SizeCase{0, "0 b"}, SizeCase{-1, "-1 b"}, SizeCase{INT64_MIN, "-9223372036854775808 b"},
                    SizeCase{1023, "1023 b"}, SizeCase{1024, "1 Kb"},
                    // Exact halves go up, where printf would round to even.
                    SizeCase{1536, "2 Kb"}, SizeCase{2560, "3 Kb"}, SizeCase{2559, "2 Kb"},
                    SizeCase{999999, "977 Kb"}, SizeCase{1000000, "1.00 Mb"},
                    SizeCase{1125000, "1.13 Mb"}, SizeCase{1124999, "1.12 Mb"},
                    // A quotient that a double cannot hold exactly still rounds as written.
                    SizeCase{1005000, "1.01 Mb"}, SizeCase{2345000, "2.35 Mb"},
                    SizeCase{1073741824, "1073.74 Mb"},
                    SizeCase{INT64_MAX, "9223372036854.78 Mb"}));

}  // namespace
}  // namespace lumetta
