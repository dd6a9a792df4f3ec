#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetta::forge {

// The environment variable that names the ffmpeg to run, bypassing the search.
inline constexpr const char* kFfmpegOverride = "MEDIAFORGE_FFMPEG";

// Where to look for ffmpeg, in this order.
struct FfmpegPlaces {
    std::string override;                // when not empty, the only candidate
    std::string ownFolder;               // the converter's own folder, if known
    std::string path;                    // the PATH variable's value
    std::vector<std::string> fallbacks;  // full paths tried last
};

using IsExecutable = std::function<bool(const std::string& file)>;

// The first candidate that isExecutable accepts, or nothing.
std::optional<std::string> findFfmpeg(const FfmpegPlaces& places, const IsExecutable& isExecutable);

// The places of this process: its environment, its own folder, /usr/bin/ffmpeg.
FfmpegPlaces placesOfThisProcess();

// A regular file that this process may execute.
bool isExecutableFile(const std::string& file);

}  // namespace lumetta::forge
