// Reading USB vendor and product ids out of printer device interface paths,
// e.g. "\\?\usb#vid_0483&pid_5720#0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}".
#pragma once
#include <cstddef>

namespace velmora {

// Digit-by-digit hexadecimal reading of a device-path fragment: "0"-"9",
// "A"-"F" and "a"-"z" give their values (later letters give 16..35), any
// other character -1; each value is shifted left by 4 * (n-1-i) bits
// (modulo 32) and ORed in, so an unexpected character sets high bits and
// matches no 16-bit id.
int HexTextToInt(const char *text);
int HexTextToInt(const char *text, std::size_t length);

struct UsbIds {
    int vendor;
    int product;
};

// Takes the hardware id field (between the first and the second "#"); the
// vendor text is its part before the first "&", the product text the part
// after it up to the next "&" or the end of the field, each without its
// first four characters (the "VID_"/"PID_" tags, never read).
UsbIds ParseUsbIds(const char *devicePath);

bool UsbPathMatches(const char *devicePath, int vendorId, int productId);

// Room of one entry of the device path list: 259 characters and a NUL.
constexpr std::size_t kUsbPathCapacity = 260;
constexpr std::size_t kUsbMaxPaths = 260;

// The device paths of one open call, in enumeration order: at most 260
// paths of at most 259 characters each.  Lives in the caller's storage.
struct DevicePathList {
    char paths[kUsbMaxPaths][kUsbPathCapacity];
    int count = 0;

    bool Full() const { return count >= static_cast<int>(kUsbMaxPaths); }
    // Appends the first `length` characters of `path` (stopping at a NUL);
    // a path that does not fit an entry is skipped, and nothing is added
    // once the list is full.  Returns whether the path was added.
    bool Add(const char *path, std::size_t length);
};

}  // namespace velmora
