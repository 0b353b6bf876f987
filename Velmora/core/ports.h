// Port names and connection parameters: the text rules behind the COM, LPT
// and TCP opens, kept free of any system call so they are tested natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmora {

// A serial or parallel port name that passed its test, in the forms the
// opens need.  Nothing of the caller's text beyond the name itself is kept.
struct PortName {
    int number = 0;      // 1..255
    char name[7] = {};   // the prefix as the caller spelled it, then the digits: "com12"
    char path[11] = {};  // the device-namespace path of the name: "\\.\com12"
};

// Tests a port name: exactly the three letters of `prefix` (any case), the
// port number 1..255 in decimal digits without a leading zero, and at most
// one trailing colon - nothing else.  A name with anything more ("LPT1\..",
// "COM1 ", "LPT01") is no port name and is refused (nullopt), so the open
// can only ever reach the port device itself.
std::optional<PortName> ParsePortName(const char *name, const char *prefix) noexcept;

// The serial settings text "<name>:<rate>" as it must fit a 64-byte buffer
// with its terminating zero.  Returns false (and leaves `out` empty) when
// it would not fit.
constexpr std::size_t kSettingsTextSize = 64;
bool FormatSerialSettings(const char *name, int rate, char (&out)[kSettingsTextSize]) noexcept;

// The three fields of a serial line a port reports, in the codes of the
// system's line record: data bits 5..8; parity 0 none, 1 odd, 2 even,
// 3 mark, 4 space; stop bits 0 one, 1 one and a half (5 data bits only),
// 2 two (6..8 data bits).
struct LineFrame {
    unsigned dataBits = 8;
    unsigned parity = 0;
    unsigned stopBits = 0;
};

// The frame with every field no line can have replaced by the common one
// (8 data bits, no parity, one stop bit); the fields that are valid stay.
// Stop bits that do not go with the (possibly replaced) data bits count as
// invalid.  A port may report such a field when its driver's state is one
// the system's line record cannot express; setting it back would fail.
LineFrame SaneLineFrame(LineFrame reported) noexcept;

// Parses strict dotted-decimal IPv4: four numbers 0..255 separated by
// dots, digits only, and no leading zero ("0" itself is fine).  Leading
// zeros are refused because other readers of the same text (inet_addr)
// take them as octal: "10" and "010" would name different hosts.  On
// success stores the four numbers, first one first (network byte order),
// and returns true.
bool ParseDottedIPv4(const char *text, std::uint32_t *networkOrder) noexcept;

// The longest print-queue name taken, in bytes.
constexpr std::size_t kQueueNameMax = 255;

// Whether the text can name a print queue: 1..kQueueNameMax bytes, none a
// control character (below 20 hex, or 7F).  Whether such a queue exists is
// the spooler's to say.  Reads at most kQueueNameMax + 1 bytes.
bool IsQueueName(const char *name) noexcept;

}  // namespace velmora
