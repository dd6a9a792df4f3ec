#pragma once

#include <csignal>
#include <sys/resource.h>

namespace lumetta::test {

// While one lives, no file of this process can grow: every write of data
// fails as on a full disk (EFBIG here, ENOSPC there; both are a failed
// write), while empty files can still be made and renamed, as on a full disk.
class FullDisk {
public:
    FullDisk()
    {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit none = previous_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

}  // namespace lumetta::test
