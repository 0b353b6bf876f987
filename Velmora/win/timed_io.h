// Writes and reads under a handle's time limits, one way per kind of
// handle: a socket non-blocking with select, a serial port under write
// time-outs of its own, and any other file handle (a USB printer, a
// parallel port) with a watchdog that cancels the calling thread's
// synchronous call when it makes no progress in time.
#pragma once
#include <cstddef>

#include "handle.h"
#include "time_limits.h"

namespace velmora::win {

using transport::BoundedEnd;
using transport::BoundedWrite;

// Every byte, failing when the device takes nothing for `limitMs` (counted
// from the last moment it took bytes, time_limits.h): a socket (its send
// buffer kept small meanwhile, so that bytes the socket takes are bytes
// that left for the printer), a serial port (its output queue watched),
// any other file handle (each returned call of a watched piece counts).
BoundedWrite SendWithin(SOCKET s, const void *data, std::size_t size, int limitMs);
BoundedWrite WriteSerialWithin(HANDLE port, const void *data, std::size_t size, int limitMs);
BoundedWrite WriteFileWithin(HANDLE file, const void *data, std::size_t size, int limitMs);

// One ReadFile on a file handle that waits at most `limitMs`: the bytes
// read, 0 when the wait ran out, or VELMORA_ERR_NOT_CONNECTED.
int ReadFileWithin(HANDLE file, void *buffer, std::size_t size, int limitMs);

}  // namespace velmora::win
