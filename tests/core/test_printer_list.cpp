// The printer list's text: every case of the shared table, exactly.
#include <gtest/gtest.h>

#include "../cases/printer_list.h"
#include "printer_list.h"

TEST(PrinterList, EveryCaseComposesItsText) {
    for (const cases::PrinterListCase &c : cases::PrinterLists()) {
        velmora::FoundPrinters found{c.queues, c.usbPaths, c.serialPorts, c.parallelPorts};
        EXPECT_EQ(velmora::ComposePrinterList(found), c.text) << c.what;
    }
}

// Every control character breaks a line of the list; every other byte,
// blanks and bytes of multi-byte texts included, stands as it is.
TEST(PrinterList, OnlyControlCharactersMakeANameUnlistable) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string name = std::string("a") + static_cast<char>(byte) + "b";
        EXPECT_EQ(velmora::IsListableName(name), byte >= 0x20 && byte != 0x7F) << byte;
    }
    EXPECT_FALSE(velmora::IsListableName(std::string("a\0b", 3)));
    EXPECT_FALSE(velmora::IsListableName(""));
}
