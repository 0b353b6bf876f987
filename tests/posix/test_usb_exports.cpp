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
