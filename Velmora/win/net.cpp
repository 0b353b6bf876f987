// TCP printers: Windows Sockets start-up and the bounded connect.
#include "errors.h"
#include "handle.h"
#include "transport.h"

namespace {

// Connects a blocking socket within the time-out; leaves it blocking.
bool ConnectWithTimeout(SOCKET s, const sockaddr_in &address, int timeoutMs) {
    // Non-blocking mode makes connect return at once, so the wait happens in select, where it can
    // be bounded.
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return false;
    int rc = connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    bool connected = rc == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        // Winsock reports a refused connect in the except set; without it a refusal would last the
        // whole time-out.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        // Split into seconds and microseconds: 2500 ms gives 2 and 500000.
        timeval timeout = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
        if (select(0, nullptr, &writable, &failed, &timeout) > 0 && FD_ISSET(s, &writable)) {
            int error = 0;
            int length = sizeof error;
            connected =
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0 && error == 0;
        }
    }
    u_long blocking = 0;
    // A failed connect leaves the socket non-blocking, which is harmless because the caller closes
    // it.
    return connected && ioctlsocket(s, FIONBIO, &blocking) == 0;
}

}  // namespace

namespace velmora::transport {

// Must succeed before ConnectTcp, since socket fails until Winsock is started.
int StartNetwork() {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0 ? 1 : 0;
}

int ConnectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return kNotConnected;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;  // already in network byte order
    // A negative time-out becomes 0, so select polls once without waiting.
    if (!ConnectWithTimeout(s, peer, timeoutMs < 0 ? 0 : timeoutMs)) {
        closesocket(s);
        return kNotConnected;
    }
    return win::FromSocket(s);
}

}  // namespace velmora::transport
