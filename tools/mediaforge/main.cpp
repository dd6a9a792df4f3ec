// mediaforge: converts a video with the options it is given, in ffmpeg's
// option language, by running the system's ffmpeg in its place. ffmpeg's
// standard error (with its "Duration:" and "time=" lines) and its exit code
// are the converter's own, since ffmpeg replaces this process.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/mediaforge/ffmpeg_arguments.h"
#include "tools/mediaforge/ffmpeg_search.h"

namespace {

constexpr int kExitNotFound = 127;
constexpr int kExitCannotRun = 126;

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

    std::vector<std::string> arguments = ffmpegArguments(std::vector<std::string>(argv + 1, argv + argc));
    arguments.insert(arguments.begin(), *ffmpeg);
    std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    execv(ffmpeg->c_str(), pointers.data());
    std::fprintf(stderr, "mediaforge: cannot run %s: %s\n", ffmpeg->c_str(), std::strerror(errno));
    return kExitCannotRun;
}
