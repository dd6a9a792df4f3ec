/*
 * Locates the ffmpeg executable. findFfmpeg builds an ordered candidate list from an FfmpegPlaces
 * and returns the first one the given predicate accepts. placesOfThisProcess fills those places
 * from the environment and /proc/self/exe. isExecutableFile is the predicate that checks the real
 * file system.
 */
#include "tools/mediaforge/ffmpeg_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace lumetta::forge {

namespace {

constexpr const char* kFfmpegName = "ffmpeg";
constexpr const char* kSystemFfmpeg = "/usr/bin/ffmpeg";

std::string inFolder(const std::string& folder, const std::string& name)
{
    // Needs a non-empty folder, since back() on an empty string is undefined. Every caller below
    // checks this first. "/usr/bin" and "/usr/bin/" both give "/usr/bin/ffmpeg".
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::optional<std::string> findFfmpeg(const FfmpegPlaces& places, const IsExecutable& isExecutable)
{
    // A set override that is not executable ends the search: no other place is tried.
    if (!places.override.empty()) {
        if (isExecutable(places.override))
            return places.override;
        return std::nullopt;
    }
    std::vector<std::string> candidates;
    if (!places.ownFolder.empty())
        candidates.push_back(inFolder(places.ownFolder, kFfmpegName));
    size_t start = 0;
    // The "<=" visits an empty entry after a trailing ':'. "/a::/b" yields "/a", "" and "/b", and
    // the empty entry is skipped. Once start passes the size, the loop ends.
    while (start <= places.path.size()) {
        size_t end = places.path.find(':', start);
        if (end == std::string::npos)
            end = places.path.size();
        const std::string folder = places.path.substr(start, end - start);
        // An empty or relative entry means the current folder, which is
        // wherever the program happened to be started: not a place to run from.
        if (!folder.empty() && folder.front() == '/')
            candidates.push_back(inFolder(folder, kFfmpegName));
        start = end + 1;
    }
    candidates.insert(candidates.end(), places.fallbacks.begin(), places.fallbacks.end());
    for (const std::string& candidate : candidates) {
        if (isExecutable(candidate))
            return candidate;
    }
    return std::nullopt;
}

FfmpegPlaces placesOfThisProcess()
{
    FfmpegPlaces places;
    places.override = environmentValue(kFfmpegOverride);
    std::error_code error;
    // On failure the error code is set instead of an exception, and ownFolder stays empty, so the
    // own folder is not searched.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        places.ownFolder = self.parent_path().string();
    places.path = environmentValue("PATH");
    places.fallbacks = {kSystemFfmpeg};
    return places;
}

bool isExecutableFile(const std::string& file)
{
    struct stat info {};
    // stat follows symbolic links, so a link to an executable regular file is accepted.
    return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0;
}

}  // namespace lumetta::forge
