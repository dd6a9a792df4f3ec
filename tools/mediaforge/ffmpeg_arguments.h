#pragma once

#include <string>
#include <vector>

namespace lumetta::forge {

// The legacy "same quality as the source" switch that callers still pass;
// ffmpeg dropped it and refuses to start when it sees it.
inline constexpr const char* kLegacySameQuality = "-sameq";

// ffmpeg's arguments (without the program name) for the converter's own
// arguments: the same options in the same order, with the legacy switch
// replaced by a fixed quantizer of 2 and standard input switched off, so that
// a converter never stops to ask a question.
std::vector<std::string> ffmpegArguments(const std::vector<std::string>& converterArguments);

// The output file that the converter's arguments name: the last argument,
// unless that is an option, an input or standard output ("-"). Empty when
// there is none.
std::string outputPath(const std::vector<std::string>& converterArguments);

}  // namespace lumetta::forge
