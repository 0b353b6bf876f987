// The write path and the raw I/O exports.
#include <climits>

#include "boundary.h"
#include "handle.h"
#include "velmora.h"
#include "write.h"

namespace velmora::win {

bool IsSocket(int printer) {
    int type = 0;
    int length = sizeof type;
    return getsockopt(ToSocket(printer), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &length) == 0;
}

// A socket is written with send only: socket() makes an overlapped handle,
// and a synchronous WriteFile on it is not reliable (it can stay blocked
// after the peer has reset the connection, where send reports the reset).
int WritePath(int printer, const void *data, std::size_t size) {
    if (printer < 0) return -1;
    if (size > static_cast<std::size_t>(INT_MAX)) return -1;  // send takes an int length
    bool whole;
    if (IsSocket(printer)) {
        const SOCKET s = ToSocket(printer);
        whole = WriteWhole(data, size, INT_MAX, [s](const std::uint8_t *bytes, std::size_t count) -> long long {
            return send(s, reinterpret_cast<const char *>(bytes), static_cast<int>(count), 0);  // SOCKET_ERROR is -1
        });
    } else {
        const HANDLE h = ToHandle(printer);
        whole = WriteWhole(data, size, INT_MAX, [h](const std::uint8_t *bytes, std::size_t count) -> long long {
            DWORD written = 0;
            if (!WriteFile(h, bytes, static_cast<DWORD>(count), &written, nullptr)) return -1;
            return written;
        });
    }
    return whole ? 1 : -1;
}

int OpenDevice(const char *path) {
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return FromHandle(h);  // INVALID_HANDLE_VALUE becomes -1
}

}  // namespace velmora::win

using namespace velmora::win;
using velmora::GuardCode;
using velmora::GuardFlag;

extern "C" int VELMORA_CALL uniWrite(int printer, const void *data, int size) {
    return GuardCode([&]() -> int {
        if (size < 0 || (data == nullptr && size > 0)) return velmora::kBadArgument;
        return WritePath(printer, data, static_cast<std::size_t>(size));
    });
}

extern "C" int VELMORA_CALL uniRead(int printer, void *buffer, int size) {
    return GuardFlag([&] {
        // Negative values are never handles; on Windows some are pseudo-handles
        // of the current process or thread, so they must not reach ReadFile.
        if (printer < 0 || size < 0 || (buffer == nullptr && size > 0)) return 0;
        DWORD read = 0;
        return ReadFile(ToHandle(printer), buffer, static_cast<DWORD>(size), &read, nullptr) ? 1 : 0;
    });
}

extern "C" int VELMORA_CALL uniClose(int printer) {
    return GuardFlag([&] {
        if (printer < 0) return 0;  // CloseHandle(-1) would "close" the current process
        if (CloseHandle(ToHandle(printer))) return 1;
        if (closesocket(ToSocket(printer)) == 0) return 1;
        return 0;
    });
}
