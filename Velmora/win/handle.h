// Printer handles in the Windows transport: an int that holds the low 32
// bits of a kernel handle or socket.  Every system call gets the value
// widened back by sign extension.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>

namespace velmora::win {

inline HANDLE ToHandle(int printer) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(printer)); }
inline SOCKET ToSocket(int printer) { return static_cast<SOCKET>(static_cast<std::intptr_t>(printer)); }
inline int FromHandle(HANDLE h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); }
inline int FromSocket(SOCKET s) { return static_cast<int>(static_cast<std::intptr_t>(s)); }

// Whether the value is a socket (a network printer) rather than a file
// handle (a USB, serial or parallel port).
bool IsSocket(int printer);

// Whether the value is a serial port (a file handle with line settings).
bool IsSerialPort(int printer);

// Opens a port or device path for exclusive synchronous read/write access:
// the handle, or VELMORA_ERR_NOT_CONNECTED when it cannot be opened.
int OpenDevice(const char *path);

}  // namespace velmora::win
