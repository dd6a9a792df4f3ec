#pragma once

#include <string>
#include <vector>

namespace lumetta::forge {

// Runs ffmpeg (arguments[0] is its path) as a child of this process and
// returns what this process is to end with: ffmpeg's exit code, or, when a
// signal killed it, this process dies of the same signal.
//
// ffmpeg never outlives this process: it gets SIGKILL when this process dies,
// however that happens (a kill by the caller's Stop included). SIGTERM,
// SIGINT or SIGHUP to this process end ffmpeg, remove the partial `output`
// (when it was not there before) and end this process by that signal; the
// program that starts the converter has it sent SIGTERM when it dies.
int runFfmpegAsChild(std::vector<std::string> arguments, const std::string& output);

}  // namespace lumetta::forge
