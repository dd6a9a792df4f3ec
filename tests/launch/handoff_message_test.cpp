// The message a later start sends to the running program: what is taken,
// what waits for more, what is never a message.
#include <QtEndian>
#include <gtest/gtest.h>

#include "launch/handoff_message.h"
#include "support/qt_printers.h"

namespace lumetta::handoff {
namespace {

using Status = Decoded::Status;

QByteArray header(quint32 length, QByteArrayView magic = kMagic)
{
    char bytes[4];
    qToBigEndian(length, bytes);
    return magic.toByteArray() + QByteArray(bytes, 4);
}

class RoundTripTest : public testing::TestWithParam<QStringList> {};

TEST_P(RoundTripTest, EveryLinkComesBackAndNoPrefixIsTakenEarly)
{
    const QByteArray message = encode(GetParam());
    const Decoded decoded = decode(message);
    EXPECT_EQ(decoded.status, Status::Complete);
    EXPECT_EQ(decoded.links, GetParam());
    // The message arrives in pieces: none of them is taken for the whole.
    for (qsizetype size = 0; size < message.size(); ++size)
        EXPECT_EQ(decode(message.first(size)).status, Status::Incomplete) << size;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RoundTripTest,
    testing::Values(QStringList{},  // only show the window
                    QStringList{QStringLiteral("https://www.lumetta.com/73055")},
                    QStringList{QStringLiteral("https://www.lumetta.com/73055"), QStringLiteral("https://www.lumetta.com/2")},
                    QStringList{QString(), QStringLiteral("  blanks kept  ")},
                    QStringList{QStringLiteral("https://www.lumetta.com/v\u00e9rit\u00e9/\u6620\u753b"),
                                QStringLiteral("\ufeffleading mark")}));

struct MalformedCase {
    const char* name;
    QByteArray received;
};

void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

class MalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, IsNeverAMessage)
{
    EXPECT_EQ(decode(GetParam().received).status, Status::Malformed);
}

INSTANTIATE_TEST_SUITE_P(
    Received, MalformedTest,
    testing::Values(
        // Told apart from the first byte on: nothing more is waited for.
        MalformedCase{"AnotherProtocolsFirstByte", "G"},
        MalformedCase{"WrongMagic", header(4, "LVD2") + QByteArray("a\0b\0", 4)},
        // Refused on its header alone, before any of the payload is held.
        MalformedCase{"LongerThanAnyCommandLine", header(quint32(kMaxPayload) + 1)},
        MalformedCase{"HugeLength", header(0xffffffffu)},
        MalformedCase{"LastLinkNotEnded", header(3) + "abc"},
        MalformedCase{"MoreAfterTheMessage", encode({QStringLiteral("a")}) + "L"},
        MalformedCase{"NotUtf8", header(3) + QByteArray("\xff\xfe\0", 3)},
        MalformedCase{"CutUtf8", header(2) + QByteArray("\xc3\0", 2)}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(HandoffLimitTest, AMessageOfTheLargestSizeIsWaitedFor)
{
    EXPECT_EQ(decode(header(quint32(kMaxPayload))).status, Status::Incomplete);
}

}  // namespace
}  // namespace lumetta::handoff
