// The USB opens of the exports over the POSIX transport on a made-up
// system: every listing of the shared USB cases laid out in sysfs, each
// open reaching the printer the case names (and no other), or giving its
// result.
#include <gtest/gtest.h>

#include <string>

#include "../cases/usb.h"
#include "posix_test_util.h"
#include "velmora.h"

namespace {

// "VID_0483&PID_5720" or "VID_0FE6&PID_811E&MI_00" as sysfs tells it.
struct Ids {
    std::string vendor, product, interfaces = " 1", interfaceNumber = "00";
};
Ids IdsOf(const std::string &hardwareId) {
    Ids ids{hardwareId.substr(4, 4), hardwareId.substr(13, 4)};
    const std::size_t mi = hardwareId.find("&MI_");
    if (mi != std::string::npos) {
        ids.interfaces = " 2";
        ids.interfaceNumber = hardwareId.substr(mi + 4, 2);
    }
    return ids;
}

}  // namespace

// One test, so no other process lays out the same system meanwhile.
TEST(UsbExports, SharedListingsOnAMadeUpSystem) {
    for (const cases::UsbListing &listing : cases::UsbListings()) {
        SCOPED_TRACE(listing.name);
        for (const cases::UsbOpen &open : listing.opens) {
            SCOPED_TRACE(open.What());
            testutil::FakeSystem system(VELMORA_MADE_UP_SYSTEM);
            for (std::size_t i = 0; i < listing.listed.size(); ++i) {
                const Ids ids = IdsOf(listing.listed[i].hardwareId);
                system.AddPrinter(static_cast<int>(i), ids.vendor.c_str(), ids.product.c_str(), ids.interfaces.c_str(),
                                  ids.interfaceNumber.c_str(), listing.listed[i].key != nullptr);
            }
            const int h = open.Call();
            if (open.device == nullptr) {
                EXPECT_EQ(h, open.code);
                continue;
            }
            ASSERT_GE(h, 0);
            EXPECT_EQ(uniWrite(h, "usb\n", 4), 1);
            EXPECT_EQ(SetUnderline(h, 1), 1);
            EXPECT_EQ(uniClose(h), 1);
            for (std::size_t i = 0; i < listing.listed.size(); ++i) {
                if (listing.listed[i].key == nullptr) continue;
                const bool reached = listing.listed[i].key == open.device->key;
                EXPECT_EQ(system.reader(static_cast<int>(i)).Take(reached ? 7 : 0, reached ? 2000 : 0),
                          reached ? std::string("usb\n\x1b\x2e\x01") : "")
                    << listing.listed[i].key;
            }
        }
    }
}

// With no USB printer class on the system, every open finds nothing.
TEST(UsbExports, NoPrinterClass) {
    testutil::TempDir root(VELMORA_MADE_UP_SYSTEM);
    EXPECT_EQ(uniOpenUsb(), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenUsbEx(0), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenUsbByVidPid(0x0483, 0x5720), VELMORA_ERR_NOT_CONNECTED);
}

namespace {

// The whole printer list, asked for as a caller asks: the size, then the text.
std::string PrinterList() {
    const int needed = uniListPrinters(nullptr, 0);
    if (needed < 1) return "(result " + std::to_string(needed) + ")";
    std::string text(static_cast<std::size_t>(needed), 'x');
    const int again = uniListPrinters(text.data(), needed);
    if (again != needed) return "(second result " + std::to_string(again) + ")";
    text.resize(static_cast<std::size_t>(needed) - 1);
    return text;
}

}  // namespace

// The printer list shows the printers of each shared listing at the
// positions the opens count (no print server: no queue lines).
TEST(UsbExports, PrinterListOfTheSharedListings) {
    testutil::UnreachablePrintServer server;
    ASSERT_TRUE(server.ok());
    for (const cases::UsbListing &listing : cases::UsbListings()) {
        testutil::FakeSystem system(VELMORA_MADE_UP_SYSTEM);
        for (std::size_t i = 0; i < listing.listed.size(); ++i) {
            const Ids ids = IdsOf(listing.listed[i].hardwareId);
            system.AddPrinter(static_cast<int>(i), ids.vendor.c_str(), ids.product.c_str(), ids.interfaces.c_str(),
                              ids.interfaceNumber.c_str(), listing.listed[i].key != nullptr);
        }
        EXPECT_EQ(PrinterList(), listing.printerList) << listing.name;
    }
}

// Every kind on one made-up system, each line naming what its open takes:
// the listed serial and parallel paths open as ports.
TEST(UsbExports, PrinterListOfAMadeUpSystem) {
    testutil::UnreachablePrintServer server;
    ASSERT_TRUE(server.ok());
    testutil::FakeSystem system(VELMORA_MADE_UP_SYSTEM);
    if (!system.AddPort("printer", "lp0")) GTEST_SKIP() << "this process may not make device nodes";
    ASSERT_TRUE(system.AddPort("tty", "ttyUSB0"));
    ASSERT_TRUE(system.AddPort("tty", "ttyS0", "0"));  // no UART behind it
    system.AddPrinter(1, "1fc9", "2016");
    system.AddPrinter(0, "0483", "5720", " 2", "01");
    const std::string dev = system.dev();
    EXPECT_EQ(PrinterList(),
              "usb\t0\t0483\t5720\nusb\t1\t1FC9\t2016\nserial\t" + dev + "/ttyUSB0\nparallel\t" + dev + "/lp0\n");
    const int lpt = uniOpenLpt((dev + "/lp0").c_str());
    EXPECT_GE(lpt, 0);
    if (lpt >= 0) uniClose(lpt);
}
