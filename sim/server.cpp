/*
 * Serves a loopback port on which each connection is fed to a Job, one after another, in a single
 * thread. Open must succeed before ServeOne, which takes the front of waiting_, passes received
 * bytes to the job and sends its answers back through the unsent buffer. The same poll call also
 * watches the listening socket, so AcceptWaiting can fill waiting_ while a job runs. When there is
 * no room, full_until_ keeps the listener out of that poll for a while. An accepted descriptor
 * belongs to waiting_ until ServeOne pops it and closes it at the end of the job.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <vector>

#include "job.h"

namespace velmora::sim {

namespace {
using Clock = std::chrono::steady_clock;

// The largest backlog listen() takes here (Linux caps it at somaxconn).
int LargestBacklog() {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    long v = 0;
    // listen() takes an int, so a larger system value is cut to INT_MAX; an unreadable or
    // non-positive one falls back to the constant below.
    if (in >> v && v > 0) return static_cast<int>(std::min<long>(v, INT_MAX));
    return SOMAXCONN;
}

// Sends what the socket takes now, without waiting.  False when the peer
// is gone.
bool SendSome(int fd, std::vector<std::uint8_t> &unsent) {
    std::size_t sent = 0;
    while (sent < unsent.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // by default kill the process.
        const ssize_t r = send(fd, unsent.data() + sent, unsent.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (r <= 0) {
            unsent.clear();  // the peer is gone: the answers are lost, as on a real port
            return false;
        }
        sent += static_cast<std::size_t>(r);
    }
    // Keeps the untaken tail for the next call: of 10 bytes with 4 sent, the last 6 move to the
    // front.
    unsent.erase(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(sent));
    return true;
}

int MillisecondsTo(Clock::time_point when, Clock::time_point now) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
    // The cast rounds down, so one is added: 2.7 ms becomes 3. Without it, a remainder under a
    // millisecond would give a timeout of 0 and the caller's loop would spin until the time came.
    return static_cast<int>(std::clamp<long long>(ms + 1, 0, INT_MAX));
}
}  // namespace

Listener::~Listener() {
    for (int conn : waiting_) close(conn);
    if (fd_ >= 0) close(fd_);
}

bool Listener::Open(int port, std::string *error) {
    // The listener must not block, because AcceptWaiting calls accept4 until it reports EAGAIN.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    // Lets a restarted program bind the port while old connections are still in TIME_WAIT.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    backlog_ = LargestBacklog();
    if (bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd_, backlog_) != 0) {
        if (error) *error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd_);
        // Back to -1 so that the destructor does not close the same number again, which might by
        // then belong to another file.
        fd_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    // Asks for the bound address because with port 0 the system picks the number.
    getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    return true;
}

bool Listener::AcceptWaiting(std::size_t max, std::string *error) {
    // Every connection needs a descriptor: keep some for the job's files.
    rlimit files{};
    // With a soft limit of 1024 and a max of 1000, the line is cut to 960 connections.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur > 64)
        max = std::min<std::size_t>(max, files.rlim_cur - 64);
    // At least one place must remain, or ServeOne could never get a connection.
    max = std::max<std::size_t>(max, 1);
    // A full line leaves the listener readable, so polling it again at once would only spin;
    // callers leave it alone for 100 ms.
    if (waiting_.size() >= max) full_until_ = Clock::now() + std::chrono::milliseconds(100);
    while (waiting_.size() < max) {
        const int conn = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (conn >= 0) {
            waiting_.push_back(conn);
            continue;
        }
        // These errors concern a single connection attempt or an interrupted call, so the next one
        // is tried.
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // They stay in the system's queue until there is room.
            full_until_ = Clock::now() + std::chrono::milliseconds(100);
            return true;
        }
        if (error) *error = std::string("accept: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool Listener::ServeOne(Printer &printer, const ServeLimits &limits, const PageHandler &pages, JobOutput &out,
                        std::string *error) {
    while (waiting_.empty()) {
        const Clock::time_point now = Clock::now();
        if (now < full_until_) {
            // With no descriptors, poll is just a sleep until the pause is over.
            poll(nullptr, 0, MillisecondsTo(full_until_, now));
            continue;
        }
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = poll(&pfd, 1, -1);
        if (ready < 0 && errno != EINTR) {
            if (error) *error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
        if (ready > 0 && !AcceptWaiting(limits.max_waiting, error)) return false;
    }
    const int conn = waiting_.front();
    waiting_.pop_front();

    // The job's clock starts when its turn comes, so time spent waiting in line does not count.
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(limits.job_ms);
    Job job(printer, pages);
    if (limits.job_ms > 0) job.SetDeadline(deadline);
    std::vector<std::uint8_t> buffer(65536), unsent;
    Clock::time_point last = start;
    // Closed is also what remains when poll or recv fails, so those endings add no note to the
    // log.
    enum class End { Closed, Idle, Deadline, NotReading, Stopped } end = End::Closed;
    while (true) {
        const Clock::time_point now = Clock::now();
        int wait = -1;
        if (limits.idle_ms > 0) {
            // Only received data moves this limit forward; sending answers does not.
            const Clock::time_point idle_end = last + std::chrono::milliseconds(limits.idle_ms);
            if (now >= idle_end) {
                end = End::Idle;
                break;
            }
            wait = MillisecondsTo(idle_end, now);
        }
        if (limits.job_ms > 0) {
            if (now >= deadline) {
                end = End::Deadline;
                break;
            }
            const int left = MillisecondsTo(deadline, now);
            // The nearest limit wins: with 30000 ms of idle time and 5000 ms of job time left,
            // poll waits about 5000 ms. If neither limit is set, wait stays -1 and poll blocks
            // until something happens.
            wait = wait < 0 ? left : std::min(wait, left);
        }
        // New connections are taken into the line unless there is no room
        // for them (then they wait in the system's queue a while).
        const bool take = now >= full_until_;
        if (!take)
            wait = wait < 0 ? MillisecondsTo(full_until_, now) : std::min(wait, MillisecondsTo(full_until_, now));
        // POLLOUT is requested only while answers are pending, since an idle socket is nearly
        // always writable and would wake poll at once.
        pollfd fds[2] = {{conn, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0},
                         {fd_, static_cast<short>(take ? POLLIN : 0), 0}};
        const int ready = poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The result is ignored so that trouble accepting others does not end the running job.
        if (fds[1].revents & POLLIN) AcceptWaiting(limits.max_waiting, nullptr);
        // Answers go out as the host takes them; when it is gone they are
        // dropped, and what it sent before is still read.
        if (fds[0].revents & POLLOUT) SendSome(conn, unsent);
        // Hang-up and error also lead to recv, which hands over data still buffered before it
        // reports the end.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t r = recv(conn, buffer.data(), buffer.size(), 0);
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r <= 0) break;  // closed (or reset) by the peer
        last = Clock::now();
        job.Feed(buffer.data(), static_cast<std::size_t>(r));
        const std::vector<std::uint8_t> replies = job.TakeReplies();
        unsent.insert(unsent.end(), replies.begin(), replies.end());
        SendSome(conn, unsent);
        // Checked after the send attempt, so only bytes the system would not take count against
        // the limit.
        if (unsent.size() > limits.max_unsent) {
            end = End::NotReading;
            break;
        }
        if (job.Stopped()) {
            // Stopped() does not tell why, so the clock decides which note the log gets.
            end = limits.job_ms > 0 && Clock::now() >= deadline ? End::Deadline : End::Stopped;
            break;
        }
    }
    // Runs however the loop ended, and before the last TakeReplies and Output, so whatever it
    // still produces is included.
    job.Finish();
    if (end == End::Closed) {
        // The last answers go out while the host is still there to take
        // them, within the job's time.
        const std::vector<std::uint8_t> replies = job.TakeReplies();
        unsent.insert(unsent.end(), replies.begin(), replies.end());
        // Allows one more idle period, or one second without an idle limit, but never past the
        // job's deadline: with 30 s of idle time and 4 s of job time left, it is 4 s.
        const Clock::time_point until =
            std::min(Clock::now() + std::chrono::milliseconds(limits.idle_ms > 0 ? limits.idle_ms : 1000),
                     limits.job_ms > 0 ? deadline : Clock::time_point::max());
        while (SendSome(conn, unsent) && !unsent.empty() && unsent.size() <= limits.max_unsent) {
            const Clock::time_point now = Clock::now();
            if (now >= until) break;
            pollfd pfd{conn, POLLOUT, 0};
            // Zero means the time ran out; on an interruption or error the loop goes round, and
            // SendSome finds out whether the peer is gone.
            if (poll(&pfd, 1, MillisecondsTo(until, now)) == 0) break;
        }
    }
    close(conn);
    // Replaces all of out, so the closing notes must be added afterwards. They go straight into
    // the log, and so appear even when the Sink's cap was reached.
    out = std::move(job.Output());
    switch (end) {
    case End::Idle:
        out.log.push_back("# the host sent nothing for " + std::to_string(limits.idle_ms) + " ms: job ended");
        break;
    case End::Deadline:
        out.log.push_back("# the job had the printer for " + std::to_string(limits.job_ms) + " ms: job ended");
        break;
    case End::NotReading:
        out.log.push_back("# the host did not take the printer's answers (" + std::to_string(unsent.size()) +
                          " bytes waiting): dropped");
        break;
    case End::Stopped: out.log.push_back("# job ended: the rest of what the host sent was not read"); break;
    case End::Closed: break;
    }
    // True even for a job cut short; false is kept for failing to obtain a connection.
    return true;
}

}  // namespace velmora::sim
