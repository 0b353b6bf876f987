// Writes and reads under a handle's time limits, one way per kind of
// handle: a socket non-blocking with select, a serial port under write
// time-outs of its own, and any other file handle (a USB printer, a
// parallel port) with a watchdog that cancels the calling thread's
// synchronous call when it makes no progress in time.
#pragma once
#include <cstddef>

#include "handle.h"

namespace velmora::win {

enum class TimedEnd { Whole, Failed, TimedOut };

// Every byte, each piece taken (at least in part) within `limitMs`.
TimedEnd SendWithin(SOCKET s, const void *data, std::size_t size, int limitMs);
TimedEnd WriteSerialWithin(HANDLE port, const void *data, std::size_t size, int limitMs);
TimedEnd WriteFileWithin(HANDLE file, const void *data, std::size_t size, int limitMs);

// One ReadFile on a file handle that waits at most `limitMs`: the bytes
// read, 0 when the wait ran out, or VELMORA_ERR_NOT_CONNECTED.
int ReadFileWithin(HANDLE file, void *buffer, std::size_t size, int limitMs);

}  // namespace velmora::win
