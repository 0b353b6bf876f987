// Port names and IPv4 address texts with what the library makes of them.
// Shared by the native tests of the text rules and the Windows tests of the
// opens, which try every refused text through the real DLL.
#pragma once

namespace cases {

// A port name and the device path it opens, or nullptr when the name is
// refused (-4 from the open, before any device is touched).
struct PortNameCase {
    const char *name;
    const char *prefix;  // "COM": uniOpenComA, "LPT": uniOpenLpt
    const char *path;
};

inline constexpr PortNameCase kPortNames[] = {
    {"COM1", "COM", "\\\\.\\COM1"},
    {"com1", "COM", "\\\\.\\com1"},  // spelled as the caller spelled it
    {"cOm255", "COM", "\\\\.\\cOm255"},
    {"LPT1", "LPT", "\\\\.\\LPT1"},
    {"COM1:", "COM", "\\\\.\\COM1"},  // a trailing colon is allowed and not opened
    {"lpt255:", "LPT", "\\\\.\\lpt255"},
    {"COM0", "COM", nullptr},
    {"COM256", "COM", nullptr},
    {"LPT256", "LPT", nullptr},
    {"LPT0", "LPT", nullptr},
    {"COMX", "COM", nullptr},
    {"LPTX", "LPT", nullptr},
    {"LPT1", "COM", nullptr},
    {"COM1", "LPT", nullptr},
    {"CO", "COM", nullptr},
    {"", "COM", nullptr},
    {"", "LPT", nullptr},
    {nullptr, "COM", nullptr},
    {nullptr, "LPT", nullptr},
    {"COM-1", "COM", nullptr},
    {"COM-7", "COM", nullptr},
    {"COM+7", "COM", nullptr},
    {"COM 12", "COM", nullptr},
    {"LPT9abc", "LPT", nullptr},
    {"COM00012", "COM", nullptr},  // leading zeros: no port is called that
    {"LPT01", "LPT", nullptr},
    {"COM99999999999999999999", "COM", nullptr},
    {"COM1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "COM", nullptr},
    // A name with a path after it would open whatever the path names.
    {"LPT1\\..\\victim.txt", "LPT", nullptr},
    {"LPT1/../victim.txt", "LPT", nullptr},
    {"COM1\\..\\victim.txt", "COM", nullptr},
    {"LPT1:\\..\\victim.txt", "LPT", nullptr},
    {"LPT1::", "LPT", nullptr},
    {"LPT1:x", "LPT", nullptr},
    {"LPT1 ", "LPT", nullptr},
    {" LPT1", "LPT", nullptr},
    {"LPT1\t", "LPT", nullptr},
    {"LPT1.txt", "LPT", nullptr},
    {"LPT1\n", "LPT", nullptr},
    {"\\\\.\\LPT1", "LPT", nullptr},
    {"LPT2550", "LPT", nullptr},
};

// An IPv4 address text: refused (-4) or the four numbers it names.
struct Ipv4Case {
    const char *text;
    bool valid;
    unsigned char octets[4];
};

inline constexpr Ipv4Case kIpv4[] = {
    {"192.168.1.100", true, {192, 168, 1, 100}},
    {"0.0.0.0", true, {0, 0, 0, 0}},
    {"255.255.255.255", true, {255, 255, 255, 255}},
    {"127.0.0.1", true, {127, 0, 0, 1}},
    {"127.0.0.10", true, {127, 0, 0, 10}},
    {"127.1.20.200", true, {127, 1, 20, 200}},
    {"10.0.100.0", true, {10, 0, 100, 0}},
    {nullptr, false, {}},
    {"", false, {}},
    {"1.2.3", false, {}},
    {"127.0.0", false, {}},
    {"1.2.3.4.5", false, {}},
    {"256.1.1.1", false, {}},
    {"1.2.3.4 ", false, {}},
    {" 1.2.3.4", false, {}},
    {"a.b.c.d", false, {}},
    {"1..2.3", false, {}},
    {"0x7f.0.0.1", false, {}},
    {"localhost", false, {}},
    {"-1.2.3.4", false, {}},
    {"+1.2.3.4", false, {}},
    // Leading zeros: other readers take these as octal (or refuse them), so
    // they would name another host than the decimal reading.
    {"127.0.0.010", false, {}},
    {"127.0.0.08", false, {}},
    {"010.0.0.1", false, {}},
    {"1.2.3.00", false, {}},
    {"1.2.3.0004", false, {}},
    {"127.000.0.1", false, {}},
};

}  // namespace cases
