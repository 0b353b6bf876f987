// The Windows transport's writes, time limits, closes and pauses, and what
// every part of it needs to know about a handle.
#include <climits>

#include "errors.h"
#include "handle.h"
#include "time_limits.h"
#include "timed_io.h"
#include "document.h"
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

// Whether the value names an open device of this process: a socket, or a
// handle of a file, port or pipe.  A value that is no handle, or a handle
// of another kind (an event, a key, a thread), is none; Wine even takes
// some values that are no handle for one in GetHandleInformation
// (0x7FFFFFFF), but never gives them a file type.
bool IsOpenDevice(int printer) {
    if (IsSocket(printer)) return true;
    const HANDLE h = ToHandle(printer);
    DWORD flags = 0;
    if (GetHandleInformation(h, &flags) == FALSE) return false;
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE: return true;
    default: return false;
    }
}

// A write that gives up when the device takes nothing for `limitMs`.
BoundedWrite WriteBounded(int printer, const void *data, std::size_t size, int limitMs) {
    if (IsSocket(printer)) return win::SendWithin(ToSocket(printer), data, size, limitMs);
    if (win::IsSerialPort(printer)) return win::WriteSerialWithin(ToHandle(printer), data, size, limitMs);
    return win::WriteFileWithin(ToHandle(printer), data, size, limitMs);
}

int WriteWithin(int printer, const void *data, std::size_t size, int limitMs) {
    const BoundedWrite end = WriteBounded(printer, data, size, limitMs);
    if (end.end == BoundedEnd::TimedOut) return WriteTimedOut(printer);
    return end.end == BoundedEnd::Whole ? kDone : kNotConnected;
}

}  // namespace

bool IsOpen(int printer) {
    if (printer < 0) return false;
    if (IsDocumentHandleValue(printer)) return DocumentOf(printer) != nullptr;
    return IsQueueHandleValue(printer) ? IsOpenQueue(printer) : IsOpenDevice(printer);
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
    if (IsDocumentHandleValue(printer)) return document::Write(printer, data, size);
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

int WriteRequest(int printer, const void *data, std::size_t size, int boundMs) {
    if (printer < 0) return kNotConnected;
    if (IsDocumentHandleValue(printer)) return document::Write(printer, data, size);
    if (IsQueueHandleValue(printer)) return queue::Write(printer, data, size);
    if (size > static_cast<std::size_t>(INT_MAX)) return kNotConnected;
    const RequestRule rule = RequestRuleOf(printer, boundMs);
    if (rule.refused) return kNotConnected;
    return RequestResult(printer, WriteBounded(printer, data, size, rule.boundMs > 0 ? rule.boundMs : 0));
}

// A socket is closed with closesocket (CloseHandle would free the handle
// and leave Windows Sockets' own record of the socket behind), anything
// else with CloseHandle.
int Close(int printer) {
    if (printer < 0) return 0;  // CloseHandle(-1) would "close" the current process
    if (IsQueueHandleValue(printer)) return queue::Close(printer);
    if (IsDocumentHandleValue(printer)) return document::Close(printer);
    Forget(printer);  // before the system may hand the value out again
    if (IsSocket(printer)) return closesocket(ToSocket(printer)) == 0 ? 1 : 0;
    return CloseHandle(ToHandle(printer)) ? 1 : 0;
}

void Pause(int milliseconds) {
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace velmora::transport
