// Printer addresses: every case of tests/cases/addresses.tsv, the canonical
// form read back, and the printer list turned into addresses.
#include <gtest/gtest.h>

#include "../cases/address_table.h"
#include "address.h"

using namespace velmora;

namespace {

// The directory macro must expand to a string literal, since the path is made by joining adjacent
// literals at compile time.
std::vector<cases::AddressCase> Cases() { return cases::ReadAddressCases(VELMORA_CASES_DIR "/addresses.tsv"); }

}  // namespace

TEST(Address, EveryCaseOfTheTable) {
    const auto table = Cases();
    // Without this floor, a table that came back empty would pass, as the loop below would check
    // nothing.
    ASSERT_GT(table.size(), 50u);
    for (const auto &c : table) {
        const address::Parsed parsed = address::Parse(c.address);
        SCOPED_TRACE("addresses.tsv line " + std::to_string(c.line) + ": " + c.address);
        // An empty canonical column marks an address that must be refused; its error column needs
        // to hold only a part of the message.
        if (c.canonical.empty()) {
            EXPECT_FALSE(parsed.ok) << address::Format(parsed.address);
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        } else {
            ASSERT_TRUE(parsed.ok) << parsed.error;
            EXPECT_EQ(address::Format(parsed.address), c.canonical);
            // The canonical form reads as the same address.
            const address::Parsed again = address::Parse(c.canonical);
            ASSERT_TRUE(again.ok) << again.error;
            // Formatting must be a fixed point: canonical text parsed and formatted again comes
            // back unchanged.
            EXPECT_EQ(address::Format(again.address), c.canonical);
        }
    }
}

TEST(Address, WhatTheOpensTake) {
    const address::Address com = address::Parse("com:/dev/ttyUSB0?baud=19200&parity=even&flow=rtscts").address;
    EXPECT_EQ(com.kind, address::Kind::kCom);
    EXPECT_EQ(com.name, "/dev/ttyUSB0");
    EXPECT_EQ(com.baud, 19200);
    EXPECT_EQ(com.parity, 'E');
    EXPECT_EQ(com.flow, 2);  // VELMORA_FLOW_RTS_CTS
    const address::Address usb = address::Parse("usb:483:5720").address;
    // Ids are read as hexadecimal without a prefix, and leading zeros may be left out: 483 gives
    // 0x0483.
    EXPECT_EQ(usb.usbBy, address::UsbBy::kIds);
    EXPECT_EQ(usb.vendorId, 0x0483);
    EXPECT_EQ(usb.productId, 0x5720);
    const address::Address tcp = address::Parse("tcp:127.0.0.1:9101").address;
    EXPECT_EQ(tcp.name, "127.0.0.1");
    EXPECT_EQ(tcp.port, 9101);
}

// uniListPrinters' lines as addresses: USB printers by their ids unless two
// share them, then by position; lines of unknown kinds are left out.
TEST(Address, FromThePrinterList) {
    const auto listed = address::FromPrinterList(
        "queue\tFront desk\n"
        "usb\t0\t0483\t5720\n"
        "usb\t1\t1FC9\t2016\n"
        "usb\t2\t1FC9\t2016\n"
        "scanner\tx\n"
        "serial\t/dev/ttyUSB0\n"
        "parallel\tLPT1\n");
    // Seven lines give six entries in list order. The description carries what the address omits:
    // the position for usb:0483:5720, the shared ids for usb:1 and usb:2.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"queue:Front desk", "print queue"}, {"usb:0483:5720", "USB printer (usb:0)"},
        {"usb:1", "USB printer 1FC9:2016"},  {"usb:2", "USB printer 1FC9:2016"},
        {"com:/dev/ttyUSB0", "serial port"}, {"lpt:LPT1", "parallel port"},
    };
    // This has to stop the test on a mismatch, because the loop indexes listed up to the size of
    // want.
    ASSERT_EQ(listed.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(listed[i].address, want[i].first);
        EXPECT_EQ(listed[i].description, want[i].second);
        // Each address built from the list must also be one that Parse accepts.
        EXPECT_TRUE(address::Parse(listed[i].address).ok) << listed[i].address;
    }
    EXPECT_TRUE(address::FromPrinterList("").empty());
}
