// The transport: the one seam between the portable exports and the operating
// system.  The exports (argument tests, composition, one write) reach a
// device only through these functions.  Velmora/win/ implements them for the
// DLLs, Velmora/posix/ for libvelmora.so, and the native tests link a
// recording transport that captures what is written and can be told to fail,
// take part of a write, or answer a read.  Which implementation a program
// gets is decided when it is linked.  What a handle carries beyond the
// system's own state (its time limits, a stalled write) is kept in the one
// table of handles.h, under the rules of time_limits.h.
//
// A printer handle is an int >= 0; every negative result is an error code
// of velmora.h, used here by name.  A negative handle is never a device:
// every function below refuses it without a system call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "usbpath.h"  // DevicePathList

namespace velmora::transport {

enum class PortKind { Serial, Parallel };

// Serial line settings.  uniOpenComA sets the rate alone (`rateOnly`): on
// Windows every other field of the line keeps what the port had, as that
// export always did; a POSIX port is put in raw mode with 8 data bits, no
// parity, 1 stop bit and no flow control.  Otherwise the whole line is set.
struct SerialSettings {
    enum class Flow { None, XonXoff, RtsCts, DtrDsr };
    int rate = 9600;  // bits per second, applied exactly; the caller's
                      // value unchanged, so 0 or less is refused by the line
    bool rateOnly = false;
    int dataBits = 8;   // 5..8
    char parity = 'N';  // 'N', 'E', 'O', 'M', 'S'
    int stopBits = 1;   // 1 or 2
    Flow flow = Flow::None;
};

// Opens a serial port (`serial` set) or a parallel port (`serial` null) by
// the caller's name (never null: the exports refuse a null name first):
// "COMn" / "LPTn" (n 1..255, at most one trailing colon) on every platform,
// and a device path as well where the platform names its devices by path.
// Exclusive use.  Checked in this order, the first failure deciding:
// VELMORA_ERR_ARGUMENT (a name the platform does not take; no device is
// touched), VELMORA_ERR_NOT_CONNECTED (no such device, or it cannot be
// opened), VELMORA_ERR_ACCESS_DENIED (the device exists but this process
// may not open it; never given by the Windows builds),
// VELMORA_ERR_SERIAL_SETUP (the line settings were refused; nothing is left
// open).  Otherwise the handle.
int OpenPort(PortKind kind, const char *name, const SerialSettings *serial);

// The USB printers present, in the platform's order: the order in which
// uniOpenUsbEx counts.  The list (about 67 KB) lives in the caller's
// storage, which must not be a stack frame of an export: allocate it.
// Returns 1, or 0 when the listing cannot start; the list's count says how
// many were found either way.
int ListUsbPrinters(DevicePathList &list);

// Opens one path of that list; results as OpenPort.
int OpenUsbPrinter(const char *path);

// Opens a print queue of the system's spooler by its name (never null,
// empty or over-long: the export refuses those first) for raw printing.
// The handle is a print-queue handle (handles.h): a job starts at its first
// write that carries bytes, every later write goes whole into that job,
// and the job ends with EndJob or Close.  VELMORA_ERR_NOT_CONNECTED when
// the queue is unknown, its spooler cannot be reached in time, or the
// queue reports itself unable to print (offline, paused, stopped, not
// accepting jobs); nothing is then left open.
int OpenQueue(const char *name);

// Ends the job in progress on a print-queue handle: 1 when the spooler took
// it, 0 when no job was in progress (nothing written since the open or the
// last end), VELMORA_ERR_NOT_CONNECTED when the spooler refused to finish it
// (the job is lost; the handle takes the next one) or the handle is a
// closed queue handle or negative, VELMORA_ERR_ARGUMENT for a value that is
// no print-queue handle (a port's handle; nothing happens to it).
int EndJob(int printer);

// The print queues this process can print to, by the names their open
// takes, in the print system's order.  A print system that cannot be
// reached (not running, not answering within a few seconds) has no queues.
// Returns 1, or 0 when the listing cannot start (`names` is then empty).
// Both lists throw std::bad_alloc when memory runs out.
int ListQueues(std::vector<std::string> &names);

// The serial or parallel ports present, by the names OpenPort takes for
// them ("COM3", "LPT1" on Windows; device paths on POSIX), in the order of
// their numbers.  Returns 1, or 0 when the listing cannot start (`names` is
// then empty).
int ListPorts(PortKind kind, std::vector<std::string> &names);

// Makes the network usable (Windows Sockets start-up; nothing elsewhere).
// 1 on success, 0 on failure.
int StartNetwork();

// A TCP connection to the address (network byte order) and port, waiting
// at most `timeoutMs` for it.  The handle, or VELMORA_ERR_NOT_CONNECTED.
int ConnectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs);

// Sets the handle's time limits (milliseconds): `writeMs` the longest a
// write may go without the device taking a byte, `readMs` the longest any
// read waits (replacing the read's own bound); 0 = no limit.  Checked in
// this order: VELMORA_ERR_ARGUMENT for a negative limit,
// VELMORA_ERR_NOT_CONNECTED for a negative handle (no system call), a value
// that is no open handle, or a handle a limited write left stalled (its
// state is kept as it was).  1 when set.  The limits last until Close.
int SetTimeLimits(int printer, int writeMs, int readMs);

// Whether the value is an open handle of this process: a port, a socket or
// an open print queue (never a negative value; no entry is made for it).
bool IsOpen(int printer);

// Writes every byte: 1 when all were written (a short write is continued),
// VELMORA_ERR_NOT_CONNECTED when the device failed or the handle is
// negative.  A zero-length write still reaches the device once, so a value
// that is no open handle fails.  On a print-queue handle the bytes go into
// the job in progress (one is started first); a zero-length write starts
// no job; a failed write cancels the job, so nothing of it is printed, and
// the handle takes the next job.  Writing to a peer that has gone never
// raises a signal in the caller's process.  Under a write limit, a write
// during which the device takes nothing for that long fails and leaves the
// handle stalled: from then on every Write and Read on it fails at once
// without a system call, until Close (bytes before the stall may have
// reached the device, a command cut short among them).
int Write(int printer, const void *data, std::size_t size);

// The time-out of a read that leaves the wait to the device's own rules.
constexpr int kDeviceTimeout = -1;

// Waits at most `timeoutMs` for input and reads up to `size` bytes; a
// negative time-out (kDeviceTimeout), and a device that cannot bound a
// wait (a parallel port, a USB printer), follow the device's own rules,
// which may block.  Sockets are read with the socket calls.  A print queue
// has nothing to read: 0 at once.  The number of
// bytes read (0 when nothing came in time, or a peer closed the
// connection), or VELMORA_ERR_NOT_CONNECTED on failure.  A handle's read
// limit replaces `timeoutMs` and bounds every device's wait; a stalled
// handle fails at once.
int Read(int printer, void *buffer, std::size_t size, int timeoutMs);

// Drops input that is already waiting, where that cannot lose the device's
// place (serial ports, sockets); elsewhere nothing happens.
void DiscardInput(int printer);

// Closes the handle, the way its kind is closed (a socket as a socket; a
// print queue ends the job in progress first, as EndJob), and forgets its
// entry in the table of handles (a stalled one included): 1, or 0 when it
// was no open handle.
int Close(int printer);

// Sleeps for the given time.
void Pause(int milliseconds);

}  // namespace velmora::transport
