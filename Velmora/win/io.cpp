// The write path and the raw I/O exports.
#include <climits>

#include "handle.h"
#include "velmora.h"

namespace velmora::win {

int WritePath(int printer, const void *data, std::size_t size) {
    if (printer < 0) return -1;
    if (size > static_cast<std::size_t>(INT_MAX)) return -1;  // send takes an int length
    DWORD written = 0;
    if (WriteFile(ToHandle(printer), data, static_cast<DWORD>(size), &written, nullptr)) return 1;
    return send(ToSocket(printer), static_cast<const char *>(data), static_cast<int>(size), 0);
}

int OpenDevice(const char *path) {
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return FromHandle(h);  // INVALID_HANDLE_VALUE becomes -1
}

}  // namespace velmora::win

using namespace velmora::win;

extern "C" int VELMORA_CALL uniWrite(int printer, const void *data, int size) {
    if (size < 0 || (data == nullptr && size > 0)) return -4;
    return WritePath(printer, data, static_cast<std::size_t>(size));
}

extern "C" int VELMORA_CALL uniRead(int printer, void *buffer, int size) {
    // Negative values are never handles; on Windows some are pseudo-handles
    // of the current process or thread, so they must not reach ReadFile.
    if (printer < 0 || size < 0 || (buffer == nullptr && size > 0)) return 0;
    DWORD read = 0;
    return ReadFile(ToHandle(printer), buffer, static_cast<DWORD>(size), &read, nullptr) ? 1 : 0;
}

extern "C" int VELMORA_CALL uniClose(int printer) {
    if (printer < 0) return 0;  // CloseHandle(-1) would "close" the current process
    if (CloseHandle(ToHandle(printer))) return 1;
    if (closesocket(ToSocket(printer)) == 0) return 1;
    return 0;
}
