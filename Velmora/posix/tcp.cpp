// TCP printers: the bounded connect.  The socket is blocking once it is
// connected; writes to it never raise SIGPIPE (io.cpp sends with
// MSG_NOSIGNAL, and where the system has SO_NOSIGPIPE the socket carries it).
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "device.h"
#include "velmora.h"

namespace velmora::posix {

namespace {

int NewStreamSocket() {
#if defined(SOCK_CLOEXEC) && defined(SOCK_NONBLOCK)
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
#else
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s >= 0 && (fcntl(s, F_SETFD, FD_CLOEXEC) == -1 || fcntl(s, F_SETFL, O_NONBLOCK) == -1)) {
        close(s);
        return -1;
    }
    return s;
#endif
}

// Waits for the connect in progress on `s` to end, at most until `deadline`.
bool ConnectFinished(int s, long long deadline) {
    for (;;) {
        long long left = deadline - MonotonicMs();
        if (left < 0) left = 0;
        pollfd p = {s, POLLOUT, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        int error = 0;
        socklen_t length = sizeof error;
        return getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

}  // namespace

}  // namespace velmora::posix

namespace velmora::transport {

int StartNetwork() { return 1; }  // nothing to start here

int ConnectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs) {
    const long long deadline = posix::MonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
    const int s = posix::NewStreamSocket();
    if (s < 0) return VELMORA_ERR_NOT_CONNECTED;
#if defined(SO_NOSIGPIPE)
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;  // already in network byte order
    bool connected = connect(s, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EINTR)) connected = posix::ConnectFinished(s, deadline);
    const int status = connected ? fcntl(s, F_GETFL) : -1;
    if (status == -1 || fcntl(s, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(s);
        return VELMORA_ERR_NOT_CONNECTED;
    }
    return s;
}

}  // namespace velmora::transport
