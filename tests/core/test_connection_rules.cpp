// Text rules of the connection layer: port names, settings text, IPv4
// addresses, USB device paths and the GBK error texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "connection_cases.h"
#include "errors.h"
#include "ports.h"
#include "usbpath.h"

using namespace velmora;

TEST(PortName, OnlyThePortNameItself) {
    for (const auto &c : cases::kPortNames) {
        const std::optional<PortName> port = ParsePortName(c.name, c.prefix);
        const std::string what = c.name ? c.name : "null";
        ASSERT_EQ(port.has_value(), c.path != nullptr) << what;
        if (!port) continue;
        EXPECT_STREQ(port->path, c.path) << what;
        EXPECT_EQ(std::string("\\\\.\\") + port->name, c.path) << what;
    }
}

// Every number 1..255 in each spelling a caller may use.
TEST(PortName, EveryPortNumber) {
    for (int n = 0; n <= 1000; ++n) {
        const std::string digits = std::to_string(n);
        for (const char *prefix : {"COM", "LPT"})
            for (const std::string &name : {prefix + digits, prefix + digits + ":"}) {
                const std::optional<PortName> port = ParsePortName(name.c_str(), prefix);
                ASSERT_EQ(port.has_value(), n >= 1 && n <= 255) << name;
                if (port) EXPECT_EQ(port->number, n);
            }
    }
}

// Names that end exactly where their memory ends: a read past the NUL is
// caught by the address sanitizer.
TEST(PortName, NotReadPastItsEnd) {
    for (const char *name : {"", "L", "LP", "LPT", "LPT1", "LPT12:", "LPT0", "LPT1:"}) {
        const std::size_t size = std::strlen(name) + 1;
        std::unique_ptr<char[]> exact(new char[size]);
        std::memcpy(exact.get(), name, size);
        EXPECT_EQ(ParsePortName(exact.get(), "LPT").has_value(), std::string(name).rfind("LPT1", 0) == 0) << name;
    }
}

TEST(PortName, SettingsTextFits64Bytes) {
    char out[kSettingsTextSize];
    ASSERT_TRUE(FormatSerialSettings("COM10", 9600, out));
    EXPECT_STREQ(out, "COM10:9600");
    ASSERT_TRUE(FormatSerialSettings("COM1", -115200, out));
    EXPECT_STREQ(out, "COM1:-115200");
    std::string longest(58, 'x');  // 58 + ":9600" = 63 characters, the most that fit
    EXPECT_TRUE(FormatSerialSettings(longest.c_str(), 9600, out));
    std::string tooLong(59, 'x');
    EXPECT_FALSE(FormatSerialSettings(tooLong.c_str(), 9600, out));
    EXPECT_STREQ(out, "");
    // Every accepted port name fits with any rate.
    ASSERT_TRUE(FormatSerialSettings(ParsePortName("COM255:", "COM")->name, INT_MIN, out));
    EXPECT_STREQ(out, "COM255:-2147483648");
}

TEST(Ipv4, StrictDottedDecimal) {
    for (const auto &c : cases::kIpv4) {
        std::uint32_t a = 0xdeadbeef;
        const std::string what = c.text ? c.text : "null";
        ASSERT_EQ(ParseDottedIPv4(c.text, &a), c.valid) << what;
        if (c.valid) EXPECT_EQ(std::memcmp(&a, c.octets, 4), 0) << what;
    }
}

TEST(UsbPath, HexTextToInt) {
    const struct {
        const char *text;
        int value;
    } cases[] = {
        {"", 0},
        {"1F", 31},
        {"1f", 31},
        {"100", 256},
        {"0483", 0x483},
        {"FFFF", 0xffff},
        {"g", 16},                              // later letters give 16..35
        {"1-", static_cast<int>(0xffffffffu)},  // an unexpected character sets every bit from its digit up
        {"-1", static_cast<int>(0xfffffff1u)},
        {"123456789", 0x23456789},  // shifts are taken modulo 32: the 9th digit lands on the 1st
    };
    for (const auto &c : cases) EXPECT_EQ(HexTextToInt(c.text), c.value) << c.text;
}

TEST(UsbPath, IdsFromRecordedDevicePaths) {
    const struct {
        const char *path;
        int vendor, product;
    } cases[] = {
        {"\\\\?\\usb#vid_0483&pid_5720#00000000001a#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", 0x0483, 0x5720},
        {"\\\\?\\USB#VID_1FC9&PID_2016#5&2b1f4c0&0&1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", 0x1fc9, 0x2016},
        // printer interface of a composite device: the interface part is not the product
        {"\\\\?\\usb#vid_0fe6&pid_811e&mi_00#7&1a2b3c&0&0000#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", 0x0fe6, 0x811e},
        {"no hash at all", 0, 0},
        {"\\\\?\\usb#vid_0483&pid_5720", 0, 0},  // no second "#": the field is empty
        {"x#nosep#y", 0, HexTextToInt("p")},     // no "&": no vendor, the whole field is the product text
    };
    for (const auto &c : cases) {
        UsbIds ids = ParseUsbIds(c.path);
        EXPECT_EQ(ids.vendor, c.vendor) << c.path;
        EXPECT_EQ(ids.product, c.product) << c.path;
    }
    const char *path = "\\\\?\\usb#vid_0483&pid_5720#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    EXPECT_TRUE(UsbPathMatches(path, 0x0483, 0x5720));
    EXPECT_FALSE(UsbPathMatches(path, 0x0483, 0x5721));
}

TEST(UsbPath, DeviceListKeepsItsBounds) {
    static DevicePathList list;  // 67 KB: kept off the test's stack
    list.count = 0;
    std::string fits(259, 'p'), tooLong(260, 'q');
    EXPECT_TRUE(list.Add(fits.c_str(), fits.size()));
    EXPECT_STREQ(list.paths[0], fits.c_str());
    EXPECT_FALSE(list.Add(tooLong.c_str(), tooLong.size()));  // skipped, not cut
    EXPECT_EQ(list.count, 1);
    EXPECT_TRUE(list.Add("ab\0cd", 5));  // stops at a NUL inside the given length
    EXPECT_STREQ(list.paths[1], "ab");
    while (list.Add("x", 1)) {
    }
    EXPECT_EQ(list.count, 260);
    EXPECT_TRUE(list.Full());
    EXPECT_FALSE(list.Add("y", 1));
}

TEST(Errors, MessagesAndLengths) {
    const struct {
        int code;
        std::size_t gbkBytes;
    } cases[] = {{-1, 12}, {-2, 12}, {-3, 10}, {-4, 22}, {-5, 12}, {-6, 14}, {-7, 12}, {-8, 12}, {-9, 14}};
    for (const auto &c : cases) {
        ASSERT_NE(ErrorMessage(c.code), nullptr);
        EXPECT_EQ(std::strlen(ErrorMessage(c.code)), c.gbkBytes) << c.code;
    }
    EXPECT_EQ(ErrorMessage(0), nullptr);
    EXPECT_EQ(ErrorMessage(-100), nullptr);
    EXPECT_EQ(ErrorMessage(1), nullptr);
}
