#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "job.h"

namespace velmora::sim {

namespace {
void SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t r = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;  // the peer is gone: the answer is lost, as on a real port
        sent += static_cast<std::size_t>(r);
    }
}
}  // namespace

Listener::~Listener() {
    if (fd_ >= 0) close(fd_);
}

bool Listener::Open(int port, std::string* error) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0) {
        if (error) *error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd_);
        fd_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    return true;
}

bool Listener::ServeOne(Printer& printer, int idle_timeout_ms, JobOutput& out, std::string* error) {
    int conn;
    do {
        conn = accept(fd_, nullptr, nullptr);
    } while (conn < 0 && errno == EINTR);
    if (conn < 0) {
        if (error) *error = std::string("accept: ") + std::strerror(errno);
        return false;
    }
    Job job(printer);
    std::vector<std::uint8_t> buffer(65536);
    bool idle = false;
    while (true) {
        pollfd pfd{conn, POLLIN, 0};
        int ready = poll(&pfd, 1, idle_timeout_ms > 0 ? idle_timeout_ms : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            idle = true;
            break;
        }
        ssize_t r = recv(conn, buffer.data(), buffer.size(), 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        job.Feed(buffer.data(), static_cast<std::size_t>(r));
        SendAll(conn, job.TakeReplies());
    }
    job.Finish();
    SendAll(conn, job.TakeReplies());
    close(conn);
    out = std::move(job.Output());
    if (idle) out.log.push_back("# the host sent nothing for " + std::to_string(idle_timeout_ms) + " ms: job ended");
    return true;
}

}  // namespace velmora::sim
