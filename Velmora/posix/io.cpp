// Raw I/O on a printer handle (a file descriptor): whole writes (under the
// handle's write limit, if it has one), bounded reads, discarding stale
// input, the handle's time limits, close and the pause.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "device.h"
#include "time_limits.h"
#include "print_queue.h"
#include "write.h"

#if !defined(MSG_NOSIGNAL)
#define MSG_NOSIGNAL 0  // systems without it mark the socket instead (SO_NOSIGPIPE, tcp.cpp)
#endif

namespace velmora::posix {

namespace {

constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

// How long a bounded wait rests when the device says it is ready and then
// is not (a driver without a wait of its own says "ready" at once).
constexpr int kRetryRestMs = 5;

// The descriptor non-blocking while this lives, its own mode put back
// after.  ok() is false when the mode could not be set.
class NonBlocking {
public:
    explicit NonBlocking(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
        changed_ = flags_ >= 0 && (flags_ & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags_ | O_NONBLOCK) == 0;
        ok_ = flags_ >= 0 && ((flags_ & O_NONBLOCK) != 0 || changed_);
    }
    ~NonBlocking() {
        if (changed_) fcntl(fd_, F_SETFL, flags_);
    }
    bool ok() const { return ok_; }
    NonBlocking(const NonBlocking &) = delete;
    NonBlocking &operator=(const NonBlocking &) = delete;

private:
    int fd_, flags_;
    bool changed_ = false, ok_ = false;
};

void Rest(int milliseconds) {
    timespec left = {0, static_cast<long>(milliseconds) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Waits until the descriptor takes output again (one left non-blocking by
// its owner); false when it cannot.
bool WaitWritable(int fd) {
    for (;;) {
        pollfd p = {fd, POLLOUT, 0};
        const int ready = poll(&p, 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (p.revents & POLLOUT) != 0;
    }
}

// One system call's worth of a whole write: the bytes it took, or -1.
template <class Call>
long long TakeSome(int fd, Call &&call) {
    for (;;) {
        const ssize_t n = call();
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(fd)) continue;
        return -1;
    }
}

// Writing to a FIFO whose reader has gone raises SIGPIPE, which would end
// the caller's process.  While this guard lives the signal is blocked in
// the calling thread; one raised by the guarded writes is taken off again
// before the thread's own mask comes back, so the write only fails (EPIPE).
class PipeSignalGuard {
public:
    PipeSignalGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
        sigset_t pending;
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalGuard() {
        if (!blocked_) return;
        if (raised_ && !wasPending_) {
            const timespec none = {0, 0};
            while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void NoteFailure(int error) { raised_ = raised_ || error == EPIPE; }
    PipeSignalGuard(const PipeSignalGuard &) = delete;
    PipeSignalGuard &operator=(const PipeSignalGuard &) = delete;

private:
    sigset_t pipe_, old_;
    bool blocked_ = false, wasPending_ = false, raised_ = false;
};

// One piece of a limited write on a non-blocking descriptor: the bytes the
// device took, or -1.  `timedOut` is set when it took nothing for `limitMs`.
template <class Call>
long long TakeSomeWithin(int fd, int limitMs, bool &timedOut, Call &&call) {
    const long long deadline = MonotonicMs() + limitMs;
    bool saidReady = false;
    for (;;) {
        const ssize_t n = call();
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (saidReady) Rest(kRetryRestMs);
        const long long left = deadline - MonotonicMs();
        if (left <= 0) {
            timedOut = true;
            return -1;
        }
        pollfd p = {fd, POLLOUT, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return -1;
        if (ready > 0 && (p.revents & POLLNVAL) != 0) return -1;
        saidReady = ready > 0;  // ready, or an error the next write reports
    }
}

enum class WriteEnd { Whole, Failed, TimedOut };

// A write under a limit: each piece must be taken, at least in part,
// within `limitMs`, the descriptor non-blocking meanwhile.
WriteEnd WriteWithin(int fd, const void *data, std::size_t size, int limitMs) {
    bool timedOut = false;
    bool whole;
    if (IsSocket(fd)) {
        whole = WriteWhole(data, size, kLargestPiece, [&](const std::uint8_t *bytes, std::size_t count) {
            return TakeSomeWithin(fd, limitMs, timedOut,
                                  [&] { return send(fd, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT); });
        });
    } else {
        NonBlocking mode(fd);
        if (!mode.ok()) return WriteEnd::Failed;
        PipeSignalGuard guard;  // a FIFO without its reader, a pty without its master
        whole = WriteWhole(data, size, kLargestPiece, [&](const std::uint8_t *bytes, std::size_t count) {
            const long long n = TakeSomeWithin(fd, limitMs, timedOut, [&] { return write(fd, bytes, count); });
            if (n < 0) guard.NoteFailure(errno);
            return n;
        });
    }
    if (whole) return WriteEnd::Whole;
    return timedOut ? WriteEnd::TimedOut : WriteEnd::Failed;
}

}  // namespace

}  // namespace velmora::posix

namespace velmora::transport {

using posix::TakeSome;

bool IsOpen(int printer) {
    if (printer < 0) return false;
    return IsQueueHandleValue(printer) ? IsOpenQueue(printer) : fcntl(printer, F_GETFD) >= 0;
}

int SetTimeLimits(int printer, int writeMs, int readMs) {
    const int checked = CheckTimeLimits(printer, writeMs, readMs);
    if (checked != kDone) return checked;
    if (!IsOpen(printer)) return kNotConnected;  // no open descriptor: no entry is made
    return StoreTimeLimits(printer, writeMs, readMs);
}

int Write(int printer, const void *data, std::size_t size) {
    if (printer < 0 || (data == nullptr && size > 0)) return -1;
    if (IsQueueHandleValue(printer)) return queue::Write(printer, data, size);
    const WriteRule rule = WriteRuleOf(printer);
    if (rule.refused) return kNotConnected;
    const int fd = printer;
    if (rule.limitMs > 0) {
        const posix::WriteEnd end = posix::WriteWithin(fd, data, size, rule.limitMs);
        if (end == posix::WriteEnd::TimedOut) return WriteTimedOut(printer);
        return end == posix::WriteEnd::Whole ? kDone : kNotConnected;
    }
    bool whole;
    if (posix::IsSocket(fd)) {
        whole = WriteWhole(data, size, posix::kLargestPiece, [fd](const std::uint8_t *bytes, std::size_t count) {
            return TakeSome(fd, [&] { return send(fd, bytes, count, MSG_NOSIGNAL); });
        });
    } else if (posix::IsFifo(fd)) {
        posix::PipeSignalGuard guard;
        whole = WriteWhole(data, size, posix::kLargestPiece, [&](const std::uint8_t *bytes, std::size_t count) {
            const long long n = TakeSome(fd, [&] { return write(fd, bytes, count); });
            if (n < 0) guard.NoteFailure(errno);
            return n;
        });
    } else {
        whole = WriteWhole(data, size, posix::kLargestPiece, [fd](const std::uint8_t *bytes, std::size_t count) {
            return TakeSome(fd, [&] { return write(fd, bytes, count); });
        });
    }
    return whole ? 1 : -1;
}

int Read(int printer, void *buffer, std::size_t size, int timeoutMs) {
    if (printer < 0 || (buffer == nullptr && size > 0)) return -1;
    if (IsQueueHandleValue(printer)) return queue::Read(printer);
    const ReadRule rule = ReadRuleOf(printer, timeoutMs);
    if (rule.refused) return kNotConnected;
    timeoutMs = rule.timeoutMs;
    if (size > static_cast<std::size_t>(INT_MAX)) size = INT_MAX;
    const int fd = printer;
    if (timeoutMs >= 0) {
        // Non-blocking meanwhile: a device that says it has input and then
        // has none (a driver without a wait of its own) cannot hold the
        // read past its bound.
        posix::NonBlocking mode(fd);
        if (!mode.ok()) return -1;
        const long long deadline = posix::MonotonicMs() + timeoutMs;
        for (;;) {
            long long left = deadline - posix::MonotonicMs();
            if (left < 0) left = 0;
            pollfd p = {fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (p.revents & POLLNVAL) != 0) return -1;
            if (ready == 0) return 0;
            const ssize_t n = read(fd, buffer, size);  // input, an end or an error: read tells which
            if (n >= 0) return static_cast<int>(n);
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            if (left == 0) return 0;
            posix::Rest(posix::kRetryRestMs);
        }
    }
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        // Woken without input after all (a descriptor its owner left
        // non-blocking): nothing came in time.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

void DiscardInput(int printer) {
    if (printer < 0 || IsQueueHandleValue(printer) || IsStalled(printer)) return;  // a print queue sends nothing back
    const int fd = printer;
    if (posix::IsTerminal(fd)) {
        tcflush(fd, TCIFLUSH);
    } else if (posix::IsSocket(fd)) {
        // What has arrived, without waiting; a peer that keeps sending
        // cannot hold the caller here for more than this much.
        constexpr int kMostChunks = 256;
        char scratch[4096];
        for (int i = 0; i < kMostChunks; ++i) {
            const ssize_t n = recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
        }
    }
}

int Close(int printer) {
    if (printer < 0) return 0;
    if (IsQueueHandleValue(printer)) return queue::Close(printer);
    // Forgotten before the system can hand the value out again.
    Forget(printer);
    if (posix::IsTerminal(printer)) ioctl(printer, TIOCNXCL);  // the port is free again for every program
    // The descriptor is released even when close reports an error; only a
    // value that was no open descriptor fails.
    return close(printer) == 0 || errno != EBADF ? 1 : 0;
}

void Pause(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec left = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace velmora::transport
