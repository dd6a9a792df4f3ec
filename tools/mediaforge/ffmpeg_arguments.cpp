/*
 * Turns the converter's command line into ffmpeg's and finds the output file in it.
 * ffmpegArguments copies every argument in order behind a leading "-nostdin", rewriting only the
 * legacy switch. outputPath reads the same list independently.
 */
#include "tools/mediaforge/ffmpeg_arguments.h"

namespace lumetta::forge {

std::vector<std::string> ffmpegArguments(const std::vector<std::string>& converterArguments)
{
    std::vector<std::string> result{"-nostdin"};
    // Two extra slots: one for "-nostdin" and one for a single "-sameq" growing into two
    // arguments.
    result.reserve(converterArguments.size() + 2);
    for (size_t i = 0; i < converterArguments.size(); ++i) {
        const std::string& argument = converterArguments[i];
        // A trailing "-i" with no value falls to the last branch and is copied as it is.
        if (argument == "-i" && i + 1 < converterArguments.size()) {
            // An input path is a value, whatever it looks like.
            result.push_back(argument);
            result.push_back(converterArguments[++i]);
        } else if (argument == kLegacySameQuality) {
            result.emplace_back("-q:v");
            result.emplace_back("2");
        } else {
            result.push_back(argument);
        }
    }
    return result;
}

std::string outputPath(const std::vector<std::string>& converterArguments)
{
    const size_t count = converterArguments.size();
    if (count < 2)
        return {};
    const std::string& last = converterArguments.back();
    // For {"-i", "a.flv", "b.mp4"} this gives "b.mp4". For {"x", "-i", "a.flv"} it gives nothing,
    // and so does a trailing "-".
    if (last.empty() || last.front() == '-' || converterArguments[count - 2] == "-i")
        return {};
    return last;
}

}  // namespace lumetta::forge
