// Port names and connection parameters: the text rules behind the COM, LPT
// and TCP opens, kept free of any system call so they are tested natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// Tests a port name of the form <prefix><number>: the first three
// characters equal `prefix` ignoring case, and the number after them, read
// as atoi reads it, lies in 1..255.  Returns 0 when the name passes, else -4.
int CheckPortName(const char *name, const char *prefix);

// The serial settings text "<name>:<rate>" as it must fit a 64-byte buffer
// with its terminating zero.  Returns false (and leaves `out` empty) when
// it would not fit.
constexpr std::size_t kSettingsTextSize = 64;
bool FormatSerialSettings(const char *name, int rate, char (&out)[kSettingsTextSize]);

// The Win32 device-namespace path of a port name: "\\.\" + name, so that
// COM10 and above open as well as COM1..COM9.
std::string DeviceNamespacePath(const char *name);

// Parses strict dotted-decimal IPv4 ("a.b.c.d", each 0..255, digits only).
// On success stores the address in network byte order and returns true.
bool ParseDottedIPv4(const char *text, std::uint32_t *networkOrder);

}  // namespace velmora
