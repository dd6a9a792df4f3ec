#include "launch/peer_user.h"

#include <sys/socket.h>

namespace lumetta {

std::optional<uid_t> peerUser(int socketDescriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    // An unconnected socket reports no process at all.
    if (credentials.pid == 0)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace lumetta
