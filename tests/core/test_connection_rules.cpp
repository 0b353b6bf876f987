// Text rules of the connection layer: port names, settings text, IPv4
// addresses, USB device paths and the GBK error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errors.h"
#include "ports.h"
#include "usbpath.h"

using namespace velmora;

TEST(PortName, TestsInOrder) {
    const struct {
        const char *name, *prefix;
        int expected;
    } cases[] = {
        {"COM1", "COM", 0},   {"com1", "COM", 0},    {"cOm255", "COM", 0}, {"COM0", "COM", -4},
        {"COM256", "COM", -4}, {"COMX", "COM", -4},  {"LPT1", "COM", -4},  {"COM1", "LPT", -4},
        {"LPT9abc", "LPT", 0}, {"COM 12", "COM", 0}, {"COM+7", "COM", 0},  {"COM-7", "COM", -4},
        {"CO", "COM", -4},    {"", "COM", -4},      {nullptr, "COM", -4},
        {"COM99999999999999999999", "COM", -4},  // no overflow: saturates outside 1..255
        {"COM00012", "COM", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckPortName(c.name, c.prefix), c.expected) << (c.name ? c.name : "null");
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
    EXPECT_EQ(DeviceNamespacePath("COM10"), "\\\\.\\COM10");
}

TEST(Ipv4, StrictDottedDecimal) {
    std::uint32_t a = 0;
    ASSERT_TRUE(ParseDottedIPv4("192.168.1.100", &a));
    const unsigned char want[4] = {192, 168, 1, 100};
    EXPECT_EQ(std::memcmp(&a, want, 4), 0);
    EXPECT_TRUE(ParseDottedIPv4("0.0.0.0", &a));
    EXPECT_TRUE(ParseDottedIPv4("255.255.255.255", &a));
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", " 1.2.3.4", "a.b.c.d", "1..2.3",
                            "0x7f.0.0.1", "1.2.3.0004", "localhost", "-1.2.3.4"})
        EXPECT_FALSE(ParseDottedIPv4(bad, &a)) << bad;
    EXPECT_FALSE(ParseDottedIPv4(nullptr, &a));
}

TEST(UsbPath, HexTextToInt) {
    const struct {
        const char *text;
        int value;
    } cases[] = {
        {"", 0}, {"1F", 31}, {"1f", 31}, {"100", 256}, {"0483", 0x483}, {"FFFF", 0xffff},
        {"g", 16},                       // later letters give 16..35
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
        {"x#nosep#y", 0, HexTextToInt("p")},   // no "&": no vendor, the whole field is the product text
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
    } cases[] = {{-1, 12}, {-2, 12}, {-3, 10}, {-4, 22}, {-5, 12}, {-6, 14}, {-7, 12}};
    for (const auto &c : cases) {
        ASSERT_NE(ErrorMessage(c.code), nullptr);
        EXPECT_EQ(std::strlen(ErrorMessage(c.code)), c.gbkBytes) << c.code;
    }
    EXPECT_EQ(ErrorMessage(0), nullptr);
    EXPECT_EQ(ErrorMessage(-8), nullptr);
    EXPECT_EQ(ErrorMessage(1), nullptr);
}
