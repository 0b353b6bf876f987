// USB printer listings and what each open makes of them.  A listed printer
// is named by the hardware id and instance fields of its interface path
// ("\\?\USB#<hardware id>#<instance>#{28d78fad-...}"); the native tests
// list such paths through the recording transport, the Windows tests
// through the registry records that Wine's Setup API reads.
#pragma once
#include <string>
#include <vector>

#include "velmora.h"

namespace cases {

struct UsbDevice {
    const char *hardwareId;
    const char *instance;
    const char *key;  // a short name; nullptr: no device behind the path, so every open of it fails
};

inline const char kUsbPrintClass[] = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// The device interface path of a listed printer.
inline std::string UsbPath(const UsbDevice &d) {
    return std::string("\\\\?\\USB#") + d.hardwareId + "#" + d.instance + "#" + kUsbPrintClass;
}

inline constexpr UsbDevice kA1 = {"VID_0483&PID_5720", "A1", "a1"};
inline constexpr UsbDevice kB2 = {"VID_0483&PID_5720", "B2", "b2"};
inline constexpr UsbDevice kC3 = {"VID_1FC9&PID_2016", "C3", "c3"};
inline constexpr UsbDevice kComposite = {"VID_0FE6&PID_811E&MI_00", "7&1E3F0A&0&0000", "m0"};
inline constexpr UsbDevice kGone = {"VID_0483&PID_5720", "9GONE", nullptr};  // listed first, cannot be opened
inline constexpr UsbDevice kAnswering = {"VID_0416&PID_5011", "D4", "d4"};   // answers status requests

// One open and what it must give: the device it reaches, or (device
// nullptr) its result.
struct UsbOpen {
    enum class Export { First, Position, Ids } call;
    int a = 0, b = 0;  // position, or vendor and product id
    const UsbDevice *device = nullptr;
    int code = 0;

    const char *What() const {
        return call == Export::First ? "uniOpenUsb" : call == Export::Position ? "uniOpenUsbEx" : "uniOpenUsbByVidPid";
    }
    int Call() const {
        switch (call) {
        case Export::First: return uniOpenUsb();
        case Export::Position: return uniOpenUsbEx(a);
        case Export::Ids: return uniOpenUsbByVidPid(a, b);
        }
        return VELMORA_ERR_ARGUMENT;
    }
};

inline UsbOpen First(const UsbDevice *d, int code = 0) { return {UsbOpen::Export::First, 0, 0, d, code}; }
inline UsbOpen Position(int position, const UsbDevice *d, int code = 0) {
    return {UsbOpen::Export::Position, position, 0, d, code};
}
inline UsbOpen Ids(int vendor, int product, const UsbDevice *d, int code = 0) {
    return {UsbOpen::Export::Ids, vendor, product, d, code};
}

struct UsbListing {
    const char *name;
    std::vector<UsbDevice> listed;  // in listing order
    std::vector<UsbOpen> opens;
    const char *printerList;  // the USB lines of uniListPrinters while these are listed
};

inline const std::vector<UsbListing> &UsbListings() {
    constexpr int kNone = VELMORA_ERR_NOT_CONNECTED, kBad = VELMORA_ERR_ARGUMENT;
    static const std::vector<UsbListing> listings = {
        {"none listed",
         {},
         {First(nullptr, kNone), Position(0, nullptr, kNone), Position(-1, nullptr, kBad),
          Ids(0x0483, 0x5720, nullptr, kNone)},
         ""},
        {"one printer",
         {kA1},
         {First(&kA1), Position(0, &kA1), Position(1, nullptr, kNone), Position(-1, nullptr, kBad),
          Ids(0x0483, 0x5720, &kA1), Ids(0x0483, 0x5721, nullptr, kNone), Ids(0x0484, 0x5720, nullptr, kNone)},
         "usb\t0\t0483\t5720\n"},
        {"three printers, each position",
         {kA1, kB2, kC3},
         {First(&kA1), Position(0, &kA1), Position(1, &kB2), Position(2, &kC3), Position(3, nullptr, kNone),
          Ids(0x1FC9, 0x2016, &kC3), Ids(0x0483, 0x5720, &kA1)},
         "usb\t0\t0483\t5720\n"
         "usb\t1\t0483\t5720\n"
         "usb\t2\t1FC9\t2016\n"},
        {"printer interface of a composite device",
         {kComposite},
         {First(&kComposite), Position(0, &kComposite), Ids(0x0FE6, 0x811E, &kComposite),
          Ids(0x0FE6, 0x811F, nullptr, kNone)},
         "usb\t0\t0FE6\t811E\n"},
        {"a listed printer that cannot be opened, then one that can",
         {kGone, kA1},
         {First(nullptr, kNone), Position(0, nullptr, kNone), Position(1, &kA1), Ids(0x0483, 0x5720, &kA1)},
         // Listed is not opened: the first is shown where the opens count it.
         "usb\t0\t0483\t5720\n"
         "usb\t1\t0483\t5720\n"},
    };
    return listings;
}

}  // namespace cases
