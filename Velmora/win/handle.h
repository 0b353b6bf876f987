// Printer handles: an int that holds the low 32 bits of a kernel handle or
// socket.  Every system call gets the value widened back by sign extension.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace velmora::win {

inline HANDLE ToHandle(int printer) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(printer));
}
inline SOCKET ToSocket(int printer) {
    return static_cast<SOCKET>(static_cast<std::intptr_t>(printer));
}
inline int FromHandle(HANDLE h) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}
inline int FromSocket(SOCKET s) { return static_cast<int>(static_cast<std::intptr_t>(s)); }

// The write path every command ends in: -1 for a negative handle without
// any system call; WriteFile (result 1 on success); else send on the same
// value, whose result is returned unchanged.
int WritePath(int printer, const void *data, std::size_t size);

// Opens a port or device path for exclusive synchronous read/write access;
// -1 when it cannot be opened.
int OpenDevice(const char *path);

}  // namespace velmora::win
