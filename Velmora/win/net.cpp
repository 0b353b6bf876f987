// TCP printers: Windows Sockets start-up and the bounded connect.
#include "boundary.h"
#include "errors.h"
#include "handle.h"
#include "ports.h"
#include "velmora.h"

namespace {

constexpr long kConnectTimeoutSeconds = 5;

// Connects a blocking socket within the time-out; leaves it blocking.
bool ConnectWithTimeout(SOCKET s, const sockaddr_in &address) {
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return false;
    int rc = connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    bool connected = rc == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval timeout = {kConnectTimeoutSeconds, 0};
        if (select(0, nullptr, &writable, &failed, &timeout) > 0 && FD_ISSET(s, &writable)) {
            int error = 0;
            int length = sizeof error;
            connected = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0 &&
                        error == 0;
        }
    }
    u_long blocking = 0;
    return connected && ioctlsocket(s, FIONBIO, &blocking) == 0;
}

}  // namespace

using velmora::GuardCode;
using velmora::GuardFlag;

extern "C" int VELMORA_CALL uniInitNetSev(void) {
    return GuardFlag([] {
        WSADATA data;
        return WSAStartup(MAKEWORD(1, 1), &data) == 0 ? 1 : 0;
    });
}

// The connection goes to exactly the address that passed the dotted-decimal
// test: it is built from the parsed numbers, never read a second time by a
// parser with other rules.
extern "C" int VELMORA_CALL uniConnectNetPortByIp(const char *ipv4, int port, int /*unused*/) {
    return GuardCode([&]() -> int {
        std::uint32_t parsed;
        if (!velmora::ParseDottedIPv4(ipv4, &parsed)) return velmora::kBadArgument;
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET) return velmora::kNotConnected;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port & 0xffff));
        address.sin_addr.s_addr = parsed;  // already in network byte order
        if (!ConnectWithTimeout(s, address)) {
            closesocket(s);
            return velmora::kNotConnected;
        }
        return velmora::win::FromSocket(s);
    });
}
