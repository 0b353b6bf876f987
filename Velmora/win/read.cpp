// The Windows transport's reads: a serial port under a total time-out of
// its own (the port's time-outs put back afterwards), a socket with select
// and recv, anything else (parallel port, USB printer) with ReadFile under
// the device's own rules, or under a watchdog when the handle has a read
// limit; and the discarding of input already waiting.
#include <climits>

#include "errors.h"
#include "handle.h"
#include "time_limits.h"
#include "timed_io.h"
#include "document.h"
#include "print_queue.h"
#include "transport.h"

namespace {

using velmora::kNotConnected;

constexpr int kDiscardRounds = 256;  // at most 128 KiB of stale input thrown away per call

DWORD Clamp(std::size_t size) { return size > INT_MAX ? static_cast<DWORD>(INT_MAX) : static_cast<DWORD>(size); }

int ReadFileOnce(HANDLE h, void *buffer, std::size_t size) {
    DWORD got = 0;
    if (!ReadFile(h, buffer, Clamp(size), &got, nullptr)) return kNotConnected;
    return static_cast<int>(got);
}

// A serial port: with a time-out, the read runs under a total time-out of
// its own and the port's time-outs are put back afterwards; a time-out that
// cannot be set is not risked as an unbounded read.
int ReadSerial(HANDLE port, void *buffer, std::size_t size, int timeoutMs) {
    if (timeoutMs < 0) return ReadFileOnce(port, buffer, size);
    COMMTIMEOUTS saved;
    if (!GetCommTimeouts(port, &saved)) return kNotConnected;
    COMMTIMEOUTS bounded = saved;
    bounded.ReadIntervalTimeout = 0;
    bounded.ReadTotalTimeoutMultiplier = 0;
    bounded.ReadTotalTimeoutConstant = static_cast<DWORD>(timeoutMs);
    if (!SetCommTimeouts(port, &bounded)) return kNotConnected;
    const int got = ReadFileOnce(port, buffer, size);
    SetCommTimeouts(port, &saved);
    return got;
}

// A socket: with a time-out, wait until it is readable first.  A peer that
// closed the connection makes it readable with nothing to read: 0.
int ReadSocket(SOCKET s, void *buffer, std::size_t size, int timeoutMs) {
    if (timeoutMs >= 0) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval timeout = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
        const int ready = select(0, &readable, nullptr, nullptr, &timeout);
        if (ready == SOCKET_ERROR) return kNotConnected;
        if (ready == 0) return 0;
    }
    const int got = recv(s, static_cast<char *>(buffer), static_cast<int>(Clamp(size)), 0);
    return got == SOCKET_ERROR ? kNotConnected : got;
}

}  // namespace

namespace velmora::transport {

int Read(int printer, void *buffer, std::size_t size, int timeoutMs) {
    if (printer < 0) return kNotConnected;  // some negative values are pseudo-handles
    if (IsQueueHandleValue(printer)) return queue::Read(printer);
    if (IsDocumentHandleValue(printer)) return document::Read(printer);
    const ReadRule rule = ReadRuleOf(printer, timeoutMs);
    if (rule.refused) return kNotConnected;
    timeoutMs = rule.timeoutMs;
    if (win::IsSerialPort(printer)) return ReadSerial(win::ToHandle(printer), buffer, size, timeoutMs);
    if (win::IsSocket(printer)) return ReadSocket(win::ToSocket(printer), buffer, size, timeoutMs);
    if (rule.limited) return win::ReadFileWithin(win::ToHandle(printer), buffer, size, timeoutMs);
    return ReadFileOnce(win::ToHandle(printer), buffer, size);  // parallel, USB: the device's own rules
}

// Serial ports and sockets keep waiting input in a queue that can be
// emptied without waiting; a parallel port or USB printer has none that
// could be emptied without a read that may block, and a file behind a port
// name would lose its place.
void DiscardInput(int printer) {
    // A print queue and a document send nothing back.
    if (printer < 0 || IsQueueHandleValue(printer) || IsDocumentHandleValue(printer) || IsStalled(printer)) return;
    if (win::IsSerialPort(printer)) {
        PurgeComm(win::ToHandle(printer), PURGE_RXCLEAR);
        return;
    }
    if (!win::IsSocket(printer)) return;
    const SOCKET s = win::ToSocket(printer);
    char scratch[512];
    for (int round = 0; round < kDiscardRounds; ++round) {
        u_long waiting = 0;
        if (ioctlsocket(s, FIONREAD, &waiting) != 0 || waiting == 0) return;
        const int want = waiting < sizeof scratch ? static_cast<int>(waiting) : static_cast<int>(sizeof scratch);
        if (recv(s, scratch, want, 0) <= 0) return;  // what is waiting is there: this does not block
    }
}

}  // namespace velmora::transport
