// USB printers found through a made-up sysfs tree: the listing's order and
// form, ids read by the one matcher, composite devices, devices left out,
// the bounds of the list, and opening each position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device.h"
#include "posix_test_util.h"
#include "usbpath.h"
#include "velmora.h"

using testutil::FakeSystem;
using testutil::FifoReader;
using testutil::TempDir;
using velmora::DevicePathList;
using velmora::UsbPathMatches;
using velmora::posix::ListUsbPrintersIn;
using velmora::transport::Close;
using velmora::transport::OpenUsbPrinter;
using velmora::transport::Write;

namespace {

std::vector<std::string> Entries(const DevicePathList &list) {
    return std::vector<std::string>(list.paths, list.paths + list.count);
}

}  // namespace

TEST(UsbListing, NoPrintersGivesAnEmptyList) {
    auto list = std::make_unique<DevicePathList>();
    TempDir root;
    // No usbmisc class at all: it appears with its first device.
    EXPECT_EQ(ListUsbPrintersIn((root / "sys").c_str(), "/dev", *list), 1);
    EXPECT_EQ(list->count, 0);

    FakeSystem system;
    EXPECT_EQ(ListUsbPrintersIn(system.sys().c_str(), system.dev().c_str(), *list), 1);
    EXPECT_EQ(list->count, 0);
    // Other devices of the class, and names that are no printer's.
    for (const char *name : {"hiddev0", "lp", "lp01", "lpx", "lp0x", "xlp0", "lp-1"})
        ASSERT_TRUE(testutil::MakeDirs(system.sys() + "/class/usbmisc/" + name));
    EXPECT_EQ(ListUsbPrintersIn(system.sys().c_str(), system.dev().c_str(), *list), 1);
    EXPECT_EQ(list->count, 0);
}

TEST(UsbListing, ListingThatCannotStartIsReported) {
    auto list = std::make_unique<DevicePathList>();
    TempDir root;
    ASSERT_TRUE(testutil::MakeDirs(root / "sys/class"));
    ASSERT_TRUE(testutil::WriteFile(root / "sys/class/usbmisc", ""));
    EXPECT_EQ(ListUsbPrintersIn((root / "sys").c_str(), "/dev", *list), 0);
    EXPECT_EQ(list->count, 0);
}

TEST(UsbListing, PrintersInNumberOrderWithTheirIds) {
    FakeSystem system;
    system.AddPrinter(10, "0483", "5720");
    system.AddPrinter(0, "0fe6", "811e");
    system.AddPrinter(2, "1FC9", "2016");              // upper case read as well, written in lower case
    system.AddPrinter(1, "04b8", "0e28", " 2", "01");  // composite: interface 1 of 2
    system.AddPrinter(3, nullptr, "0001");             // ids gone (being unplugged): left out
    system.AddPrinter(4, "48", "0001");                // not four digits: left out
    system.AddPrinter(5, "0483", "57g0");              // not hexadecimal: left out
    auto list = std::make_unique<DevicePathList>();
    ASSERT_EQ(ListUsbPrintersIn(system.sys().c_str(), system.dev().c_str(), *list), 1);
    const std::string dev = system.dev();
    EXPECT_EQ(Entries(*list), (std::vector<std::string>{
                                  "usb#vid_0fe6&pid_811e#lp0#" + dev + "/usb/lp0",
                                  "usb#vid_04b8&pid_0e28&mi_01#lp1#" + dev + "/usb/lp1",
                                  "usb#vid_1fc9&pid_2016#lp2#" + dev + "/usb/lp2",
                                  "usb#vid_0483&pid_5720#lp10#" + dev + "/usb/lp10",
                              }));

    // The one matcher reads every entry's ids, the composite one's too.
    const int ids[][2] = {{0x0fe6, 0x811e}, {0x04b8, 0x0e28}, {0x1fc9, 0x2016}, {0x0483, 0x5720}};
    for (int i = 0; i < list->count; ++i) {
        SCOPED_TRACE(list->paths[i]);
        EXPECT_TRUE(UsbPathMatches(list->paths[i], ids[i][0], ids[i][1]));
        EXPECT_FALSE(UsbPathMatches(list->paths[i], ids[i][0], ids[i][1] + 1));
        EXPECT_FALSE(UsbPathMatches(list->paths[i], ids[i][1], ids[i][0]));
    }
}

TEST(UsbListing, EachPositionOpensItsPrinter) {
    FakeSystem system;
    system.AddPrinter(0, "0fe6", "811e");
    system.AddPrinter(1, "0fe6", "811e");  // two of one model: told apart by position
    system.AddPrinter(2, "04b8", "0202", " 3", "02");
    auto list = std::make_unique<DevicePathList>();
    ASSERT_EQ(ListUsbPrintersIn(system.sys().c_str(), system.dev().c_str(), *list), 1);
    ASSERT_EQ(list->count, 3);
    for (int i = 0; i < list->count; ++i) {
        const int handle = OpenUsbPrinter(list->paths[i]);
        ASSERT_GE(handle, 0) << list->paths[i];
        const std::string text = "printer " + std::to_string(i);
        EXPECT_EQ(Write(handle, text.data(), text.size()), 1);
        EXPECT_EQ(OpenUsbPrinter(list->paths[i]), VELMORA_ERR_NOT_CONNECTED);  // held while open
        EXPECT_EQ(Close(handle), 1);
        for (int j = 0; j < list->count; ++j)
            EXPECT_EQ(system.reader(j).Take(text.size(), j == i ? 2000 : 0), j == i ? text : "") << i << " " << j;
    }
}

TEST(UsbListing, ListStopsAtItsRoom) {
    FakeSystem system;
    const int made = static_cast<int>(velmora::kUsbMaxPaths) + 3;
    for (int n = made - 1; n >= 0; --n) system.AddPrinter(n, "0483", "5720");
    auto list = std::make_unique<DevicePathList>();
    ASSERT_EQ(ListUsbPrintersIn(system.sys().c_str(), system.dev().c_str(), *list), 1);
    ASSERT_EQ(list->count, static_cast<int>(velmora::kUsbMaxPaths));
    EXPECT_EQ(std::string(list->paths[list->count - 1]), "usb#vid_0483&pid_5720#lp259#" + system.dev() + "/usb/lp259");
}

TEST(UsbListing, EntriesTooLongForTheListAreSkipped) {
    FakeSystem system;
    system.AddPrinter(0, "0483", "5720");
    system.AddPrinter(1, "0483", "5721");
    auto list = std::make_unique<DevicePathList>();
    const std::string longDev = "/" + std::string(velmora::kUsbPathCapacity, 'd');
    ASSERT_EQ(ListUsbPrintersIn(system.sys().c_str(), longDev.c_str(), *list), 1);
    EXPECT_EQ(list->count, 0);
}

TEST(UsbOpen, OnlyEntriesOfTheListingAreOpened) {
    TempDir dir;
    ASSERT_TRUE(testutil::WriteFile(dir / "file", ""));
    testutil::Pty pty;  // a device that can be a printer port
    ASSERT_TRUE(pty.ok());
    const std::string port = "usb#vid_0483&pid_5720#lp0#" + pty.slave();
    const std::string file = "usb#vid_0483&pid_5720#lp0#" + (dir / "file");
    const std::string missing = "usb#vid_0483&pid_5720#lp0#" + (dir / "lp0");
    const struct {
        const char *entry;
        const char *node;  // what UsbEntryDevicePath gives, nullptr: no entry of the listing's form
        int result;        // -100: a handle
    } cases[] = {
        {port.c_str(), port.c_str() + port.find('/'), -100},
        {"usb#vid_0483&pid_5720#lp0#/dev/zero", "/dev/zero", VELMORA_ERR_ARGUMENT},  // no printer port
        {"usb#vid_0483&pid_5720&mi_01#lp3#/x/y#z", "/x/y#z", VELMORA_ERR_NOT_CONNECTED},
        {file.c_str(), file.c_str() + file.find('/'), VELMORA_ERR_ARGUMENT},  // a file is no printer
        {missing.c_str(), missing.c_str() + missing.find('/'), VELMORA_ERR_NOT_CONNECTED},
        {"/dev/usb/lp0", nullptr, VELMORA_ERR_ARGUMENT},
        {"usb#vid_0483&pid_5720#lp0#dev/usb/lp0", nullptr, VELMORA_ERR_ARGUMENT},
        {"usb#vid_0483&pid_5720#/dev/usb/lp0", nullptr, VELMORA_ERR_ARGUMENT},
        {"usb#vid_0483&pid_5720", nullptr, VELMORA_ERR_ARGUMENT},
        {"\\\\?\\usb#vid_0483&pid_5720#0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", nullptr, VELMORA_ERR_ARGUMENT},
        {"", nullptr, VELMORA_ERR_ARGUMENT},
        {nullptr, nullptr, VELMORA_ERR_ARGUMENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry != nullptr ? c.entry : "(null)");
        EXPECT_STREQ(velmora::posix::UsbEntryDevicePath(c.entry), c.node);
        const int handle = OpenUsbPrinter(c.entry);
        if (c.result == -100) {
            EXPECT_GE(handle, 0);
            Close(handle);
        } else {
            EXPECT_EQ(handle, c.result);
        }
    }
}

TEST(UsbOpen, ForbiddenPrinterIsAccessDenied) {
    FakeSystem system;
    system.AddPrinter(0, "0483", "5720");
    auto list = std::make_unique<DevicePathList>();
    ASSERT_EQ(ListUsbPrintersIn(system.sys().c_str(), system.dev().c_str(), *list), 1);
    ASSERT_EQ(list->count, 1);
    // The way to the node is open to everyone, the node itself is not.
    for (const std::string &dir : {system.root(), system.dev(), system.dev() + "/usb"})
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    if (geteuid() != 0) chmod(system.node(0).c_str(), 0);
    const std::string entry = list->paths[0];
    EXPECT_EQ(testutil::RunUnprivileged([&] { return OpenUsbPrinter(entry.c_str()); }), VELMORA_ERR_ACCESS_DENIED);
    // Unplugged instead: no such device.
    const std::string gone = "usb#vid_0483&pid_5720#lp7#" + system.node(7);
    EXPECT_EQ(testutil::RunUnprivileged([&] { return OpenUsbPrinter(gone.c_str()); }), VELMORA_ERR_NOT_CONNECTED);
}
