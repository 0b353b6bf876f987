#include "ports.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

// atoi's reading of a decimal number, without its undefined overflow:
// leading white space, an optional sign, digits up to the first non-digit.
// Values beyond the int range saturate, which still fails 1..255.
long long ReadLikeAtoi(const char *p) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p++ - '0');
        if (value > 0x7fffffffLL) value = 0x80000000LL;  // saturate, keeps the loop bounded
    }
    return negative ? -value : value;
}

}  // namespace

int CheckPortName(const char *name, const char *prefix) {
    if (name == nullptr) return -4;
    for (int i = 0; i < 3; ++i) {
        unsigned char a = static_cast<unsigned char>(name[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return -4;  // also stops at a short name's NUL
    }
    long long number = ReadLikeAtoi(name + 3);
    return (number >= 1 && number <= 255) ? 0 : -4;
}

bool FormatSerialSettings(const char *name, int rate, char (&out)[kSettingsTextSize]) {
    std::memset(out, 0, sizeof out);
    int n = std::snprintf(out, sizeof out, "%s:%d", name, rate);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof out) {
        std::memset(out, 0, sizeof out);
        return false;
    }
    return true;
}

std::string DeviceNamespacePath(const char *name) {
    return std::string("\\\\.\\") + name;
}

bool ParseDottedIPv4(const char *text, std::uint32_t *networkOrder) {
    if (text == nullptr) return false;
    unsigned char octets[4];
    const char *p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        int digits = 0, value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) {
            value = value * 10 + (*p++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        octets[part] = static_cast<unsigned char>(value);
    }
    if (*p != '\0') return false;
    std::memcpy(networkOrder, octets, 4);  // first octet first = network order
    return true;
}

}  // namespace velmora
