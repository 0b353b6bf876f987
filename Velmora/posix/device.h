// The POSIX transport's own pieces behind transport.h.  The functions that
// reach /dev and /sys take those roots as arguments, so the tests can hand
// them a made-up tree; transport.h's functions call them with the real ones.
#pragma once
#include <string>
#include <vector>

#include "transport.h"

namespace velmora::posix {

// The roots of the running system (the tests of the exports build the
// transport once more with the roots of a made-up system).
#ifndef VELMORA_POSIX_DEV_ROOT
#define VELMORA_POSIX_DEV_ROOT "/dev"
#endif
#ifndef VELMORA_POSIX_SYS_ROOT
#define VELMORA_POSIX_SYS_ROOT "/sys"
#endif
inline constexpr const char *kDevRoot = VELMORA_POSIX_DEV_ROOT;
inline constexpr const char *kSysRoot = VELMORA_POSIX_SYS_ROOT;

// What a device node is opened for; decides the node types it may be.
enum class NodeUse {
    Serial,   // a character device, which must then take line settings
    Printer,  // parallel or USB: a character device, or a FIFO read by a program
};

// The result of an open that failed with `error` (an errno value):
// VELMORA_ERR_ACCESS_DENIED for EACCES and EPERM, VELMORA_ERR_ARGUMENT for a
// path too long to be one, VELMORA_ERR_NOT_CONNECTED for everything else (no
// such device, no reader on a FIFO, in use, gone).
int OpenFailure(int error);

// Whether the character device with these numbers can be a printer port,
// by its entry <sysRoot>/dev/char/MAJOR:MINOR: a terminal with hardware
// behind it (subsystem "tty" with a "device" link: a UART, a USB serial
// adapter or modem), a parallel port (subsystem "printer") or a USB printer
// (subsystem "usbmisc", named lpN).  Anything else with an entry (memory
// devices such as null, zero, full and kmsg, virtual consoles, the pty
// multiplexer, ...) cannot.  A device without an entry is a printer port
// only when its node is a pseudo-terminal (`pseudoTerminal`: the node lies
// on a devpts file system): a serial line to a program, such as a bridge
// to a network serial server.
bool IsPrinterPortDevice(const char *sysRoot, unsigned major, unsigned minor, bool pseudoTerminal);

// Opens the device node at `path` (symbolic links followed) for exclusive
// use, or returns an error code.  Only a character device that can be a
// printer port (IsPrinterPortDevice, in the system's sysfs) or, for
// NodeUse::Printer, a FIFO is taken: any other file (a regular file, a
// directory, a socket, another device) is VELMORA_ERR_ARGUMENT and is not
// opened, so no caller's path turns a file or a device into a printer.  A character device is opened for reading and
// writing; a FIFO for writing only, and only while a program has it open
// for reading (otherwise VELMORA_ERR_NOT_CONNECTED, as for an unplugged
// printer).  Exclusive use: an advisory lock (flock) on the node, which a
// second open through this library finds taken (VELMORA_ERR_NOT_CONNECTED,
// as the Windows builds report a port in use).  The descriptor is
// close-on-exec and blocking.
int OpenDeviceNode(const char *path, NodeUse use);

// Where a port name leads: "COMn" -> <devRoot>/ttyS(n-1), "LPTn" ->
// <devRoot>/lp(n-1), an absolute path -> itself.  Returns false for any
// other name (VELMORA_ERR_ARGUMENT) or a path that does not fit `out`.
bool PortDevicePath(const char *devRoot, transport::PortKind kind, const char *name, char *out, std::size_t outSize);

// OpenPort with the device root as an argument (a serial port opened
// without settings gets the defaults of SerialSettings).
int OpenPortIn(const char *devRoot, transport::PortKind kind, const char *name,
               const transport::SerialSettings *serial);

// Serial: opens the node and applies the settings (raw mode, the exact rate,
// data bits, parity, stop bits, flow control), made exclusive for the tty
// as well (TIOCEXCL).  VELMORA_ERR_SERIAL_SETUP when the device is no
// terminal or refuses any of the settings; nothing is then left open.
int OpenSerial(const char *path, const transport::SerialSettings &settings);

// Applies the settings to an open terminal and reads them back: true only
// when the device took every one of them.
bool ApplyLineSettings(int fd, const transport::SerialSettings &settings);

// The number n of a device name "<stem>n" ("lp3", "ttyUSB0": n in decimal,
// no leading zero, at most 6 digits), or -1 for any other name.
int NumberAfter(const char *name, const char *stem);

// Parallel: opens the node, no settings.
int OpenParallel(const char *path);

// ListUsbPrinters with the sysfs and device roots as arguments.
int ListUsbPrintersIn(const char *sysRoot, const char *devRoot, DevicePathList &list);

// The device node part of a listing entry (after its third '#'), or nullptr
// when the text is no entry of the listing's form.
const char *UsbEntryDevicePath(const char *entry);

// ListPorts with the sysfs and device roots as arguments: the device paths
// under `devRoot`.
int ListPortsIn(const char *sysRoot, const char *devRoot, transport::PortKind kind, std::vector<std::string> &names);

// ListQueues: the queues of the print server the CUPS settings of this
// process name (CUPS_SERVER among them).
int ListQueuesOfServer(std::vector<std::string> &names);

// Milliseconds of the monotonic clock.
long long MonotonicMs();

// Whether the descriptor is a terminal / a socket / a FIFO.
bool IsTerminal(int fd);
bool IsSocket(int fd);
bool IsFifo(int fd);

}  // namespace velmora::posix
