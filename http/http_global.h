#pragma once

namespace lumetta {

// libcurl's process-wide set-up. Create one in main, before any thread makes
// a request, and keep it until the last request has ended. It also ignores
// SIGPIPE for the whole process: a write to a connection the peer has closed
// must fail with an error, not end the program.
class HttpGlobal {
public:
    HttpGlobal();  // throws std::runtime_error when libcurl cannot start
    ~HttpGlobal();
    HttpGlobal(const HttpGlobal&) = delete;
    HttpGlobal& operator=(const HttpGlobal&) = delete;
};

}  // namespace lumetta
