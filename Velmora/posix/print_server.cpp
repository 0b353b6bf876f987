// Bounded requests to the print server (print_server.h).
#include "print_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "device.h"

namespace velmora::posix {

namespace {

// The longest single wait inside a request: how late a deadline may be
// noticed by a wait for room to write.
constexpr double kLookSeconds = 0.1;

// Outside a request: a wait that makes no progress for this long ends it.
constexpr double kIdleSeconds = kRequestMs / 1000.0;

int GiveUp(http_t *, void *) { return 0; }

}  // namespace

Connection ConnectToServer() {
    Connection http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
    if (http) httpSetTimeout(http.get(), kIdleSeconds, GiveUp, nullptr);
    return http;
}

RequestDeadline::RequestDeadline(http_t *http, int totalMs) : http_(http), deadline_(MonotonicMs() + totalMs) {
    httpSetTimeout(http_, kLookSeconds, &RequestDeadline::StillTime, this);
    const int fd = httpGetFd(http_);
    if (fd >= 0) socket_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (socket_ >= 0) watcher_ = std::thread([this] { Watch(); });
}

RequestDeadline::~RequestDeadline() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        done_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    if (socket_ >= 0) close(socket_);
    httpSetTimeout(http_, kIdleSeconds, GiveUp, nullptr);
}

bool RequestDeadline::Expired() const {
    std::lock_guard<std::mutex> hold(lock_);
    return expired_ || MonotonicMs() >= deadline_;
}

int RequestDeadline::StillTime(http_t *, void *self) { return static_cast<RequestDeadline *>(self)->Expired() ? 0 : 1; }

void RequestDeadline::Watch() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (done_) return;
        const long long left = deadline_ - MonotonicMs();
        if (left <= 0) break;
        wake_.wait_for(hold, std::chrono::milliseconds(left));
    }
    expired_ = true;
    // Reads on the connection now find its end at once; writes are left
    // alone (a write to a shut socket would raise SIGPIPE in libcups) and
    // are ended by the short waits above.
    shutdown(socket_, SHUT_RD);
}

}  // namespace velmora::posix
