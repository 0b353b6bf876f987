// USB printers end to end under Wine: the test lists USB printer interfaces
// in the prefix's registry (the records Wine's Setup API reads), the rig
// links each interface path to a file or a pty (tests/rig/rig.py), and the
// three opens must reach the right device with the bytes that arrive there.
//
// The listing is shared by every process of the prefix, so these tests run
// alone (their ctest lock is shared by both builds), and they leave nothing
// listed behind them.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "../../cases/usb.h"
#include "../rig.h"

namespace {

using rig::B;
using rig::Bytes;

using cases::kA1;
using cases::kAnswering;
using cases::kB2;
using cases::kC3;
using cases::kComposite;
using Device = cases::UsbDevice;

const char kClassesKey[] = "System\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
const char kEnumKey[] = "System\\CurrentControlSet\\Enum\\USB";

std::string Out(const Device &d) { return rig::RigFile(std::string("usb-") + d.key + ".out"); }

bool SetString(HKEY key, const char *name, const std::string &value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

HKEY CreateKey(const std::string &path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Lists exactly the given interfaces, in this order of their names, for the
// lifetime of the object.
class ListedPrinters {
public:
    explicit ListedPrinters(std::vector<Device> devices) : devices_(std::move(devices)) {
        Clear();
        for (const Device &d : devices_) {
            if (d.key) rig::Truncate(Out(d));
            const std::string instance = std::string("USB\\") + d.hardwareId + "\\" + d.instance;
            const std::string fields =
                std::string("USB#") + d.hardwareId + "#" + d.instance + "#" + cases::kUsbPrintClass;
            HKEY device = CreateKey(std::string(kEnumKey) + "\\" + d.hardwareId + "\\" + d.instance);
            ok_ = ok_ && device && SetString(device, "ClassGUID", cases::kUsbPrintClass);
            if (device) RegCloseKey(device);
            HKEY iface = CreateKey(std::string(kClassesKey) + "\\##?#" + fields);
            ok_ = ok_ && iface && SetString(iface, "DeviceInstance", instance);
            if (iface) RegCloseKey(iface);
            HKEY link = CreateKey(std::string(kClassesKey) + "\\##?#" + fields + "\\#");
            ok_ = ok_ && link && SetString(link, "SymbolicLink", cases::UsbPath(d));
            if (link) RegCloseKey(link);
            HKEY control = CreateKey(std::string(kClassesKey) + "\\##?#" + fields + "\\#\\Control");
            DWORD linked = 1;
            ok_ = ok_ && control &&
                  RegSetValueExA(control, "Linked", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&linked),
                                 sizeof linked) == ERROR_SUCCESS;
            if (control) RegCloseKey(control);
        }
    }
    ~ListedPrinters() { Clear(); }
    bool Ok() const { return ok_; }

private:
    static void Clear() {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kClassesKey);
        for (const Device *d : {&kA1, &kC3, &kComposite, &kAnswering})
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kEnumKey) + "\\" + d->hardwareId).c_str());
    }
    std::vector<Device> devices_;
    bool ok_ = true;
};

class UsbOpen : public ::testing::TestWithParam<cases::UsbListing> {};

TEST_P(UsbOpen, ReachesTheRightDevice) {
    const cases::UsbListing &c = GetParam();
    ListedPrinters listed(c.listed);
    ASSERT_TRUE(listed.Ok()) << "could not list the interfaces in the registry";
    int n = 0;
    for (const cases::UsbOpen &open : c.opens) {
        SCOPED_TRACE(std::string(open.What()) + " #" + std::to_string(n++));
        for (const Device &d : c.listed)
            if (d.key) rig::Truncate(Out(d));
        int h = open.Call();
        if (!open.device) {
            EXPECT_EQ(h, open.code);
            if (h >= 0) uniClose(h);
            continue;
        }
        ASSERT_GE(h, 0);
        EXPECT_EQ(uniWrite(h, "usb\n", 4), 1);
        EXPECT_EQ(SetUnderline(h, 1), 1);
        EXPECT_NE(uniClose(h), 0);
        for (const Device &d : c.listed) {
            if (!d.key) continue;
            Bytes want = std::string(d.key) == open.device->key ? B({'u', 's', 'b', '\n', 0x1B, 0x2E, 0x01}) : Bytes{};
            EXPECT_EQ(rig::ReadFileBytes(Out(d)), want) << "device " << d.instance;
        }
    }
}

// The printer list shows exactly the listed printers, at the positions
// the opens count, with their ids.
TEST_P(UsbOpen, PrinterListShowsTheListedPrinters) {
    const cases::UsbListing &c = GetParam();
    ListedPrinters listed(c.listed);
    ASSERT_TRUE(listed.Ok()) << "could not list the interfaces in the registry";
    const int needed = uniListPrinters(nullptr, 0);
    ASSERT_GE(needed, 1);
    std::string text(static_cast<std::size_t>(needed), 'x');
    ASSERT_EQ(uniListPrinters(&text[0], needed), needed);
    text.resize(static_cast<std::size_t>(needed) - 1);
    std::string usbLines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a line without its end: " << text;
        if (text.compare(at, 4, "usb\t") == 0) usbLines += text.substr(at, end + 1 - at);
        at = end + 1;
    }
    EXPECT_EQ(usbLines, c.printerList) << text;
}

INSTANTIATE_TEST_SUITE_P(Listings, UsbOpen, ::testing::ValuesIn(cases::UsbListings()), [](const auto &info) {
    std::string name;
    for (const char *p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// An open printer is held exclusively: the opens that name it fail while it
// is open, and a busy printer does not hide a later one of the same ids.
TEST(UsbBusy, AnOpenPrinterIsHeldExclusively) {
    ListedPrinters listed({kA1, kB2});
    ASSERT_TRUE(listed.Ok());
    int first = uniOpenUsbEx(0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(uniOpenUsb(), -1);
    EXPECT_EQ(uniOpenUsbEx(0), -1);
    rig::Truncate(Out(kB2));
    int second = uniOpenUsbByVidPid(0x0483, 0x5720);
    ASSERT_GE(second, 0);
    EXPECT_EQ(uniWrite(second, "b2", 2), 1);
    EXPECT_NE(uniClose(second), 0);
    EXPECT_EQ(rig::ReadFileBytes(Out(kB2)), B("b2"));
    EXPECT_NE(uniClose(first), 0);
    // Closed, the first printer opens again.
    int again = uniOpenUsb();
    EXPECT_GE(again, 0);
    if (again >= 0) uniClose(again);
}

TEST(UsbStatus, ReadPrintStateOverAUsbPrinterThatAnswers) {
    ListedPrinters listed({kAnswering});
    ASSERT_TRUE(listed.Ok());
    const std::string log = rig::RigFile("usb-d4.in");
    rig::Truncate(log);
    int h = uniOpenUsbByVidPid(0x0416, 0x5011);
    ASSERT_GE(h, 0);
    unsigned char status = 0;
    EXPECT_NE(ReadPrintState(h, &status), 0);
    EXPECT_EQ(status, 0x12);
    EXPECT_NE(uniClose(h), 0);
    EXPECT_EQ(rig::ReadFileBytes(log), B({0x1B, 0x76}));
}

}  // namespace
