/*
 * Checks and builds the short texts that name a port, a serial line's settings, an IPv4 host or a
 * print queue. Port numbers and address parts share one digit reader, which advances the caller's
 * pointer so the caller can judge what follows. Nothing is kept between calls; bad text shows in
 * the result.
 */
#include "ports.h"

#include <cstdio>
#include <cstring>

namespace velmora {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A decimal number 0..255 without a leading zero at `p`, or nothing.
// `p` moves past the digits read.
std::optional<int> ReadOctetNumber(const char *&p) noexcept {
    if (!IsDigit(*p)) return std::nullopt;
    if (*p == '0' && IsDigit(p[1])) return std::nullopt;  // leading zero
    int value = 0, digits = 0;
    while (IsDigit(*p)) {
        // Stopping at the fourth digit keeps value at 999 or less, so a long run of digits cannot
        // overflow it.
        if (++digits > 3) return std::nullopt;
        value = value * 10 + (*p++ - '0');
    }
    if (value > 255) return std::nullopt;
    return value;
}

}  // namespace

std::optional<PortName> ParsePortName(const char *name, const char *prefix) noexcept {
    if (name == nullptr || prefix == nullptr) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (name[i] == '\0' || Lower(name[i]) != Lower(prefix[i])) return std::nullopt;
    const char *p = name + 3;
    const std::optional<int> number = ReadOctetNumber(p);
    if (!number || *number < 1) return std::nullopt;
    // Measured before the colon is skipped, so "com12:" gives length 5 and the colon is not
    // copied.
    const std::size_t length = static_cast<std::size_t>(p - name);  // at most 3 letters and 3 digits
    if (*p == ':') ++p;
    if (*p != '\0') return std::nullopt;

    PortName port;
    port.number = *number;
    // The zero-filled arrays supply the terminators: at most 6 of 7 bytes are used here, 10 of 11
    // in path.
    std::memcpy(port.name, name, length);
    std::memcpy(port.path, "\\\\.\\", 4);
    std::memcpy(port.path + 4, port.name, length);
    return port;
}

LineFrame SaneLineFrame(LineFrame reported) noexcept {
    constexpr unsigned kCommon = LineFrame{}.dataBits;
    LineFrame line = reported;
    if (line.dataBits < 5 || line.dataBits > 8) line.dataBits = kCommon;
    if (line.parity > 4) line.parity = LineFrame{}.parity;
    // Stop bits are judged against the settled data bits: 9 with stop code 1 becomes 8, which code
    // 1 does not fit, so it turns to 0.
    const bool fiveBits = line.dataBits == 5;
    const bool stopBitsFit =
        line.stopBits == 0 || (line.stopBits == 1 && fiveBits) || (line.stopBits == 2 && !fiveBits);
    if (!stopBitsFit) line.stopBits = LineFrame{}.stopBits;
    return line;
}

bool FormatSerialSettings(const char *name, int rate, char (&out)[kSettingsTextSize]) noexcept {
    std::memset(out, 0, sizeof out);
    int n = std::snprintf(out, sizeof out, "%s:%d", name, rate);
    // snprintf returns the length it needed, so 64 or more means a cut text.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof out) {
        std::memset(out, 0, sizeof out);
        return false;
    }
    return true;
}

bool ParseDottedIPv4(const char *text, std::uint32_t *networkOrder) noexcept {
    if (text == nullptr) return false;
    unsigned char octets[4];
    const char *p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        const std::optional<int> value = ReadOctetNumber(p);
        if (!value) return false;
        octets[part] = static_cast<unsigned char>(*value);
    }
    if (*p != '\0') return false;
    std::memcpy(networkOrder, octets, 4);  // first number first = network order
    return true;
}

bool IsQueueName(const char *name) noexcept {
    if (name == nullptr) return false;
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        const auto c = static_cast<unsigned char>(name[length]);
        // A 255-byte name ends the loop at its terminator; a further byte at index 255 is refused.
        if (length == kQueueNameMax || c < 0x20 || c == 0x7F) return false;
    }
    return length > 0;
}

}  // namespace velmora
