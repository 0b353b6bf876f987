// The Windows transport's writes, time limits, closes and pauses, and what
// every part of it needs to know about a handle.
#include <climits>

#include "errors.h"
#include "handle.h"
#include "time_limits.h"
#include "timed_io.h"
#include "print_queue.h"
#include "transport.h"
#include "write.h"

namespace velmora::win {

bool IsSocket(int printer) {
    int type = 0;
    int length = sizeof type;
    return getsockopt(ToSocket(printer), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &length) == 0;
}

bool IsSerialPort(int printer) {
    COMMTIMEOUTS timeouts;
    return GetCommTimeouts(ToHandle(printer), &timeouts) != FALSE;
}

int OpenDevice(const char *path) {
    HANDLE h =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kNotConnected;
    return FromHandle(h);
}

}  // namespace velmora::win

namespace velmora::transport {

using win::IsSocket;
using win::ToHandle;
using win::ToSocket;

namespace {

// Whether the value is an open handle of this process (a socket is one too).
bool IsOpenHandle(int printer) {
    DWORD flags = 0;
    return GetHandleInformation(ToHandle(printer), &flags) != FALSE || IsSocket(printer);
}

int WriteWithin(int printer, const void *data, std::size_t size, int limitMs) {
    win::TimedEnd end;
    if (IsSocket(printer))
        end = win::SendWithin(ToSocket(printer), data, size, limitMs);
    else if (win::IsSerialPort(printer))
        end = win::WriteSerialWithin(ToHandle(printer), data, size, limitMs);
    else
        end = win::WriteFileWithin(ToHandle(printer), data, size, limitMs);
    if (end == win::TimedEnd::TimedOut) return WriteTimedOut(printer);
    return end == win::TimedEnd::Whole ? kDone : kNotConnected;
}

}  // namespace

bool IsOpen(int printer) {
    if (printer < 0) return false;
    return IsQueueHandleValue(printer) ? IsOpenQueue(printer) : IsOpenHandle(printer);
}

int SetTimeLimits(int printer, int writeMs, int readMs) {
    const int checked = CheckTimeLimits(printer, writeMs, readMs);
    if (checked != kDone) return checked;
    if (!IsOpen(printer)) return kNotConnected;  // no entry is made for it
    return StoreTimeLimits(printer, writeMs, readMs);
}

// A socket is written with send only: socket() makes an overlapped handle,
// and a synchronous WriteFile on it is not reliable (it can stay blocked
// after the peer has reset the connection, where send reports the reset).
int Write(int printer, const void *data, std::size_t size) {
    if (printer < 0) return kNotConnected;
    if (IsQueueHandleValue(printer)) return queue::Write(printer, data, size);
    if (size > static_cast<std::size_t>(INT_MAX)) return kNotConnected;  // send takes an int length
    const WriteRule rule = WriteRuleOf(printer);
    if (rule.refused) return kNotConnected;
    if (rule.limitMs > 0) return WriteWithin(printer, data, size, rule.limitMs);
    bool whole;
    if (IsSocket(printer)) {
        const SOCKET s = ToSocket(printer);
        whole = WriteWhole(data, size, INT_MAX, [s](const std::uint8_t *bytes, std::size_t count) -> long long {
            const int sent = send(s, reinterpret_cast<const char *>(bytes), static_cast<int>(count), 0);
            return sent == SOCKET_ERROR ? kWriteFailed : sent;
        });
    } else {
        const HANDLE h = ToHandle(printer);
        whole = WriteWhole(data, size, INT_MAX, [h](const std::uint8_t *bytes, std::size_t count) -> long long {
            DWORD written = 0;
            if (!WriteFile(h, bytes, static_cast<DWORD>(count), &written, nullptr)) return kWriteFailed;
            return written;
        });
    }
    return whole ? kDone : kNotConnected;
}

// A socket is closed with closesocket (CloseHandle would free the handle
// and leave Windows Sockets' own record of the socket behind), anything
// else with CloseHandle.
int Close(int printer) {
    if (printer < 0) return 0;  // CloseHandle(-1) would "close" the current process
    if (IsQueueHandleValue(printer)) return queue::Close(printer);
    Forget(printer);  // before the system may hand the value out again
    if (IsSocket(printer)) return closesocket(ToSocket(printer)) == 0 ? 1 : 0;
    return CloseHandle(ToHandle(printer)) ? 1 : 0;
}

void Pause(int milliseconds) {
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace velmora::transport
