#pragma once

#include <optional>
#include <sys/types.h>

namespace lumetta {

// The user of the process at the other end of a connected local socket, as
// the kernel recorded it when that process connected; none when it cannot
// be told (not a local socket, not connected).
std::optional<uid_t> peerUser(int socketDescriptor);

}  // namespace lumetta
