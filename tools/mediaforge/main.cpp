// mediaforge: converts a video with the options it is given, in ffmpeg's
// option language, by running the system's ffmpeg as its child. ffmpeg's
// standard error (with its "Duration:" and "time=" lines) and its exit code
// are the converter's own; ffmpeg ends with the converter.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/mediaforge/ffmpeg_arguments.h"
#include "tools/mediaforge/ffmpeg_child.h"
#include "tools/mediaforge/ffmpeg_search.h"

namespace {

constexpr int kExitNotFound = 127;

}  // namespace

int main(int argc, char** argv)
{
    using namespace lumetta::forge;

    const FfmpegPlaces places = placesOfThisProcess();
    const std::optional<std::string> ffmpeg = findFfmpeg(places, isExecutableFile);
    if (!ffmpeg) {
        if (!places.override.empty()) {
            std::fprintf(stderr, "mediaforge: %s names no executable file: %s\n", kFfmpegOverride,
                         places.override.c_str());
        } else {
            std::fprintf(stderr,
                         "mediaforge: ffmpeg was not found (looked beside mediaforge, on PATH and at "
                         "/usr/bin/ffmpeg). Install ffmpeg to convert videos.\n");
        }
        return kExitNotFound;
    }

    const std::vector<std::string> converterArguments(argv + 1, argv + argc);
    std::vector<std::string> arguments = ffmpegArguments(converterArguments);
    arguments.insert(arguments.begin(), *ffmpeg);
    return runFfmpegAsChild(std::move(arguments), outputPath(converterArguments));
}
