#include "tools/mediaforge/ffmpeg_child.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace lumetta::forge {

namespace {

constexpr int kExitCannotRun = 126;

// What ends a conversion before its time: SIGTERM when the program that
// started the converter is gone, the others from a terminal.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t watchedSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGCHLD);
    for (int signal : kEndSignals)
        sigaddset(&signals, signal);
    return signals;
}

bool isFile(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// In the child. The parent-death signal is set before the parent is asked
// for: a parent that died in between is seen, and ffmpeg never starts.
[[noreturn]] void execFfmpeg(std::vector<char*>& argv, const sigset_t& mask, pid_t supervisor)
{
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != supervisor)
        _exit(kExitCannotRun);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "mediaforge: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(kExitCannotRun);
}

int waitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Ends this process by `signal`, as ffmpeg's own caller would have seen it.
int dieOf(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    return 128 + signal;
}

int endLike(int status)
{
    if (WIFSIGNALED(status))
        return dieOf(WTERMSIG(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : kExitCannotRun;
}

}  // namespace

int runFfmpegAsChild(std::vector<std::string> arguments, const std::string& output)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The signals are taken one at a time below, never by a handler.
    std::signal(SIGCHLD, SIG_DFL);
    for (int signal : kEndSignals)
        std::signal(signal, SIG_DFL);
    const sigset_t watched = watchedSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &watched, &previous);

    // A file that was there before may still be whole: only ffmpeg's own is removed.
    const bool removeOutput = !output.empty() && !isFile(output);
    const pid_t supervisor = getpid();
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "mediaforge: cannot start ffmpeg: %s\n", std::strerror(errno));
        return kExitCannotRun;
    }
    if (child == 0)
        execFfmpeg(argv, previous, supervisor);

    for (;;) {
        const int signal = sigwaitinfo(&watched, nullptr);
        if (signal == SIGCHLD) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                return endLike(status);
        } else if (signal > 0) {
            kill(child, SIGKILL);
            waitFor(child);
            if (removeOutput && isFile(output))
                unlink(output.c_str());
            return dieOf(signal);
        }
    }
}

}  // namespace lumetta::forge
