// What the demonstration program reads back from the library: the printer
// list in the documented format, and raster bands decoded to dots.
#include <gtest/gtest.h>

#include "library_output.h"

namespace orvandel {
namespace {

TEST(PrinterList, KindsAndFieldsInOrder) {
    const auto got = ParsePrinterList(
        "queue\tKitchen Printer\nusb\t0\t0483\t5720\nserial\tCOM1\nparallel\tLPT1\n"
        "usb\t1\t0483\n"  // too few fields: left out
        "odd\tX\n");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, "queue");
    EXPECT_EQ(got[0].fields, std::vector<std::string>{"Kitchen Printer"});
    EXPECT_EQ(got[1].fields, (std::vector<std::string>{"0", "0483", "5720"}));
    EXPECT_EQ(got[2].kind, "serial");
    EXPECT_EQ(got[3].fields[0], "LPT1");
    EXPECT_TRUE(ParsePrinterList("").empty());
}

TEST(Raster, BandsStackAndFaultsRefuse) {
    // Two bands of a 16-dot row: 2 rows, then 1 row.
    const std::vector<std::uint8_t> bytes = {0x1D, 0x76, 0x30, 0x00, 2,    0, 2, 0, 0x80, 0x01, 0xFF,
                                             0x00, 0x1D, 0x76, 0x30, 0x00, 2, 0, 1, 0,    0x00, 0x80};
    const auto dots = DecodeRaster(bytes);
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->width, 16);
    EXPECT_EQ(dots->height, 3);
    EXPECT_TRUE(dots->Black(0, 0));
    EXPECT_FALSE(dots->Black(1, 0));
    EXPECT_TRUE(dots->Black(15, 0));
    EXPECT_TRUE(dots->Black(7, 1));
    EXPECT_FALSE(dots->Black(8, 1));
    EXPECT_TRUE(dots->Black(8, 2));
    // Cut short, another row width, a foreign command, nothing at all.
    EXPECT_FALSE(DecodeRaster({bytes.begin(), bytes.end() - 1}));
    auto wider = bytes;
    wider[16] = 3;
    EXPECT_FALSE(DecodeRaster(wider));
    EXPECT_FALSE(DecodeRaster({0x1B, 0x40}));
    EXPECT_FALSE(DecodeRaster({}));
}

TEST(Dump, LinesOfSixteenWithTheRestCounted) {
    std::vector<std::uint8_t> bytes{0x1B, 0x40, 'H', 'i', 0x0A};
    for (int i = 0; i < 14; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA0 + i));
    EXPECT_EQ(HexDump(bytes, 64),
              "0000 1B 40 48 69 0A A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA  .@Hi............\r\n"
              "0010 AB AC AD                                         ...\r\n");
    EXPECT_EQ(HexDump(bytes, 2), "0000 1B 40                                            .@\r\n... 17 more bytes\r\n");
    EXPECT_EQ(HexDump({}, 16), "");
}

TEST(Results, InWords) {
    EXPECT_EQ(CommandWords(1), "sent");
    EXPECT_EQ(CommandWords(0, "no answer"), "no answer");
    EXPECT_EQ(CommandWords(-1), "printer not connected: no device found or opened, or the write failed");
    EXPECT_EQ(OpenWords(0), "opened");
    EXPECT_EQ(OpenWords(-4), "bad argument or value out of range");
    EXPECT_EQ(CommandWords(-10), "error in the document markup");
}

}  // namespace
}  // namespace orvandel
