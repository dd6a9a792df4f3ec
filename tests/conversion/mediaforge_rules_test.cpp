/*
 * Checks the converter's rules without running any process. ffmpegArguments rewrites a caller's
 * argument list for ffmpeg, outputPath picks the file a run would write, and findFfmpeg picks
 * which ffmpeg to run from the places it is given. The FindFfmpeg fixture supplies those places
 * and answers "is it executable" from a set of paths, so each test changes the set and sees the
 * choice move.
 */
#include <gtest/gtest.h>

#include <set>

#include "tools/mediaforge/ffmpeg_arguments.h"
#include "tools/mediaforge/ffmpeg_search.h"

namespace lumetta::forge {
namespace {

using Args = std::vector<std::string>;

TEST(FfmpegArguments, SameQualityBecomesAFixedQuantizerAndStdinIsOff)
{
    // -nostdin is always put first, even for an empty list. Each "-sameq" becomes "-q:v 2" in its
    // place, and all other arguments keep their order.
    EXPECT_EQ(ffmpegArguments({"-i", "/v/a b.flv", "-sameq", "-vcodec", "mpeg4", "-acodec", "libmp3lame", "-f",
                               "avi", "-y", "/v/a b.flv_"}),
              (Args{"-nostdin", "-i", "/v/a b.flv", "-q:v", "2", "-vcodec", "mpeg4", "-acodec", "libmp3lame", "-f",
                    "avi", "-y", "/v/a b.flv_"}));
    EXPECT_EQ(ffmpegArguments({"-i", "in", "-f", "asf", "-sameq", "-vcodec", "wmv2", "-y", "out"}),
              (Args{"-nostdin", "-i", "in", "-f", "asf", "-q:v", "2", "-vcodec", "wmv2", "-y", "out"}));
    EXPECT_EQ(ffmpegArguments({}), Args{"-nostdin"});
}

TEST(FfmpegArguments, AnInputPathIsNeverTakenForAnOption)
{
    // The word after -i is the input even when it reads "-sameq", so only the second one is
    // rewritten.
    EXPECT_EQ(ffmpegArguments({"-i", "-sameq", "-sameq", "out"}),
              (Args{"-nostdin", "-i", "-sameq", "-q:v", "2", "out"}));
}

TEST(FfmpegArguments, TheOutputIsTheLastArgumentWhenItNamesAFile)
{
    const struct {
        Args arguments;
        std::string output;
    } cases[] = {
        {{"-i", "/v/in.flv", "-f", "avi", "-y", "/v/in.flv_"}, "/v/in.flv_"},
        {{"-i", "in", "out"}, "out"},
        {{"-f", "lavfi", "-i", "testsrc"}, ""},
        {{"-i", "in", "-f", "null", "-"}, ""},
        {{"-version"}, ""},
        {{"out"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outputPath(c.arguments), c.output) << testing::PrintToString(c.arguments);
}

class FindFfmpeg : public testing::Test {
protected:
    std::optional<std::string> find() const
    {
        return findFfmpeg(places, [this](const std::string& file) { return executables.count(file) > 0; });
    }

    // In order: no override, the converter's own folder, a PATH with an empty entry and a relative
    // entry, and a fixed system fallback.
    FfmpegPlaces places{"", "/opt/lumetta/bin", "/usr/local/bin::./tools:/usr/bin", {"/usr/bin/ffmpeg"}};
    // The bare "ffmpeg" and "./tools/ffmpeg" are executable here, so picking either one would show
    // that an empty or relative PATH entry was tried.
    std::set<std::string> executables{"/opt/lumetta/bin/ffmpeg", "/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg",
                                      "./tools/ffmpeg", "ffmpeg"};
};

TEST_F(FindFfmpeg, BesideItselfThenOnPathThenTheSystemOne)
{
    EXPECT_EQ(find(), "/opt/lumetta/bin/ffmpeg");
    executables.erase("/opt/lumetta/bin/ffmpeg");
    EXPECT_EQ(find(), "/usr/local/bin/ffmpeg");
    executables.erase("/usr/local/bin/ffmpeg");
    // Empty and relative PATH entries (the current folder) are passed over.
    EXPECT_EQ(find(), "/usr/bin/ffmpeg");
    places.path.clear();
    // With PATH empty, the fixed fallback still gives /usr/bin/ffmpeg.
    EXPECT_EQ(find(), "/usr/bin/ffmpeg");
    executables.erase("/usr/bin/ffmpeg");
    EXPECT_EQ(find(), std::nullopt);
}

TEST_F(FindFfmpeg, AnOverrideIsTheOnlyCandidate)
{
    // With an override set, the other candidates are ignored even though they are executable.
    places.override = "/srv/ffmpeg-static";
    EXPECT_EQ(find(), std::nullopt);
    executables.insert("/srv/ffmpeg-static");
    EXPECT_EQ(find(), "/srv/ffmpeg-static");
}

}  // namespace
}  // namespace lumetta::forge
