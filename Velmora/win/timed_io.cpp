// Writes and reads under a handle's time limits (timed_io.h).
#include "timed_io.h"

#include <climits>
#include <cstdint>

#include "errors.h"
#include "write.h"

namespace velmora::win {

namespace {

// The largest piece a file handle is given at once under a limit: the
// watchdog sees progress when a call returns, so a printer that takes
// bytes slowly but steadily is not taken for one that stopped.
constexpr std::size_t kWatchedPiece = 4096;

// How often the watchdog repeats its cancel until the call has returned
// (a cancel that comes just before the call starts finds nothing to end).
constexpr DWORD kCancelRepeatMs = 10;

DWORD Clamp(std::size_t size) { return size > INT_MAX ? static_cast<DWORD>(INT_MAX) : static_cast<DWORD>(size); }

// A thread that watches the calling thread's synchronous calls on a file
// handle: when `limitMs` pass without a call returning (Progress), it
// cancels the call under way (CancelSynchronousIo) and keeps cancelling
// until the call has returned; from then on Begin refuses.  The watched
// calls run on the caller's own thread with the caller's buffer, so nothing
// touches that buffer once the export has returned; the destructor ends
// the watchdog's thread before anything it uses goes away.
class Watchdog {
public:
    explicit Watchdog(int limitMs) : limitMs_(static_cast<DWORD>(limitMs)) {
        InitializeCriticalSection(&lock_);
        progress_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (progress_ == nullptr) return;
        if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &caller_, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            caller_ = nullptr;
            return;
        }
        thread_ = CreateThread(nullptr, 0, &Watchdog::Run, this, 0, nullptr);
    }
    ~Watchdog() {
        if (thread_ != nullptr) {
            EnterCriticalSection(&lock_);
            stop_ = true;
            LeaveCriticalSection(&lock_);
            SetEvent(progress_);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        if (caller_ != nullptr) CloseHandle(caller_);
        if (progress_ != nullptr) CloseHandle(progress_);
        DeleteCriticalSection(&lock_);
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    bool Ok() const { return thread_ != nullptr; }

    // Before a watched call: false when the time has already run out.
    bool Begin() {
        EnterCriticalSection(&lock_);
        const bool go = !fired_;
        inside_ = go;
        LeaveCriticalSection(&lock_);
        return go;
    }
    // After it: whether the watchdog cancelled it (or ran out as it returned).
    bool End() {
        EnterCriticalSection(&lock_);
        inside_ = false;
        const bool fired = fired_;
        LeaveCriticalSection(&lock_);
        SetEvent(progress_);
        return fired;
    }

private:
    static DWORD WINAPI Run(void *self) {
        static_cast<Watchdog *>(self)->Watch();
        return 0;
    }
    void Watch() {
        for (;;) {
            const DWORD waited = WaitForSingleObject(progress_, limitMs_);
            EnterCriticalSection(&lock_);
            if (stop_) {
                LeaveCriticalSection(&lock_);
                return;
            }
            if (waited == WAIT_TIMEOUT && inside_) fired_ = true;
            const bool fired = fired_;
            LeaveCriticalSection(&lock_);
            if (fired) break;
        }
        for (;;) {
            EnterCriticalSection(&lock_);
            const bool inside = inside_, stop = stop_;
            LeaveCriticalSection(&lock_);
            if (stop) return;
            if (inside) CancelSynchronousIo(caller_);
            WaitForSingleObject(progress_, kCancelRepeatMs);
        }
    }

    const DWORD limitMs_;
    CRITICAL_SECTION lock_;
    HANDLE progress_ = nullptr, caller_ = nullptr, thread_ = nullptr;
    bool inside_ = false, fired_ = false, stop_ = false;
};

// Restores a socket to blocking mode (the mode every handle of this
// library has) when it goes.
struct BlockingAgain {
    SOCKET s;
    ~BlockingAgain() {
        u_long off = 0;
        ioctlsocket(s, FIONBIO, &off);
    }
};

}  // namespace

namespace {

// The send buffer of a socket under a write limit.  Windows takes a whole
// send into a buffer that has room at all, and grows the buffer by itself;
// a fixed, small buffer and pieces no larger make "the socket took bytes"
// mean "bytes left for the printer".
constexpr int kLimitedSendBuffer = 64 * 1024;

// How long one WriteFile on a serial port may wait under a limit: the
// limit's clock looks at the port between calls.
constexpr DWORD kSerialLookMs = static_cast<DWORD>(transport::kProgressLookMs);

long long NowMs() { return static_cast<long long>(GetTickCount64()); }

}  // namespace

BoundedWrite SendWithin(SOCKET s, const void *data, std::size_t size, int limitMs) {
    if (size > INT_MAX) return {BoundedEnd::Failed, 0};
    u_long on = 1;
    if (ioctlsocket(s, FIONBIO, &on) != 0) return {BoundedEnd::Failed, 0};
    BlockingAgain restore{s};
    // Kept afterwards: the buffer no longer grows by itself, which later
    // writes without a limit do not notice.
    const int buffer = kLimitedSendBuffer;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&buffer), sizeof buffer);
    const auto trySend = [s](const std::uint8_t *bytes, std::size_t count) -> long long {
        const int sent = send(s, reinterpret_cast<const char *>(bytes), static_cast<int>(count), 0);
        if (sent != SOCKET_ERROR) return sent;
        return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : kWriteFailed;
    };
    const auto wait = [s](int ms) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        FD_ZERO(&failed);
        FD_SET(s, &failed);
        timeval timeout = {ms / 1000, (ms % 1000) * 1000};
        // Writable, failed or out of time: the next send tells.
        return select(0, nullptr, &writable, &failed, &timeout) != SOCKET_ERROR;
    };
    return transport::WriteWithinLimit(
        data, size, static_cast<std::size_t>(kLimitedSendBuffer), limitMs, trySend, [] { return -1LL; }, wait, NowMs);
}

// Each WriteFile waits at most a look (the port's write time-outs); the
// limit's clock sees progress in the bytes each call took and in the port's
// output queue (ClearCommError), across calls.  The port's own time-outs
// are put back afterwards, as a read does.
BoundedWrite WriteSerialWithin(HANDLE port, const void *data, std::size_t size, int limitMs) {
    COMMTIMEOUTS saved;
    if (!GetCommTimeouts(port, &saved)) return {BoundedEnd::Failed, 0};
    COMMTIMEOUTS bounded = saved;
    bounded.WriteTotalTimeoutMultiplier = 0;
    bounded.WriteTotalTimeoutConstant = kSerialLookMs;
    if (!SetCommTimeouts(port, &bounded)) return {BoundedEnd::Failed, 0};
    const auto tryWrite = [port](const std::uint8_t *bytes, std::size_t count) -> long long {
        DWORD written = 0;
        if (WriteFile(port, bytes, Clamp(count), &written, nullptr)) return written;
        // Some systems end a write that ran out of time with an error.
        const DWORD error = GetLastError();
        if (error == ERROR_TIMEOUT || error == WAIT_TIMEOUT) return written;
        return kWriteFailed;
    };
    const auto queued = [port]() -> long long {
        DWORD errors = 0;
        COMSTAT status = {};
        return ClearCommError(port, &errors, &status) ? static_cast<long long>(status.cbOutQue) : -1;
    };
    const BoundedWrite end = transport::WriteWithinLimit(
        data, size, static_cast<std::size_t>(INT_MAX), limitMs, tryWrite, queued, [](int) { return true; }, NowMs);
    SetCommTimeouts(port, &saved);
    return end;
}

BoundedWrite WriteFileWithin(HANDLE file, const void *data, std::size_t size, int limitMs) {
    Watchdog watchdog(limitMs);
    if (!watchdog.Ok()) return {BoundedEnd::Failed, 0};
    bool timedOut = false;
    std::size_t taken = 0;
    const bool whole =
        WriteWhole(data, size, kWatchedPiece, [&](const std::uint8_t *bytes, std::size_t count) -> long long {
            if (!watchdog.Begin()) {
                timedOut = true;
                return kWriteFailed;
            }
            DWORD written = 0;
            const BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
            if (ok) taken += written;
            if (watchdog.End()) {
                timedOut = true;
                return kWriteFailed;
            }
            return ok ? static_cast<long long>(written) : kWriteFailed;
        });
    if (whole) return {BoundedEnd::Whole, size};
    return {timedOut ? BoundedEnd::TimedOut : BoundedEnd::Failed, taken};
}

int ReadFileWithin(HANDLE file, void *buffer, std::size_t size, int limitMs) {
    Watchdog watchdog(limitMs);
    if (!watchdog.Ok() || !watchdog.Begin()) return kNotConnected;
    DWORD got = 0;
    const BOOL ok = ReadFile(file, buffer, Clamp(size), &got, nullptr);
    const bool cancelled = watchdog.End();
    if (ok) return static_cast<int>(got);  // also one that ended as the time ran out
    return cancelled ? 0 : kNotConnected;
}

}  // namespace velmora::win
