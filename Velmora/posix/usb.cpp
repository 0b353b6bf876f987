// USB printers: the printer-class devices the kernel's USB printer driver
// exposes (/dev/usb/lpN), found and identified through sysfs.
//
// Each one is the class device <sys>/class/usbmisc/lpN; its "device" link
// leads to the USB interface the driver took, whose parent is the USB
// device with idVendor, idProduct and bNumInterfaces.  The listing gives
// one entry per printer, in the order of N (the kernel hands out the
// lowest free number when a printer is attached, so a printer keeps its
// place while it stays attached), each of the form
//
//     usb#vid_0483&pid_5720#lp0#/dev/usb/lp0
//     usb#vid_04b8&pid_0e28&mi_01#lp1#/dev/usb/lp1    (composite device)
//
// that is, the hardware id field that the Windows builds' device paths
// carry between their first two '#' (vendor and product as four lower-case
// hexadecimal digits, "&mi_" and the interface number when the device has
// more than one interface), the class device's name, and the device node
// after the third '#'.  One reader of the ids (UsbPathMatches) serves both
// platforms.  A printer whose ids cannot be read (it is being unplugged)
// is left out.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device.h"
#include "velmora.h"

namespace velmora::posix {

namespace {

// The text of a sysfs attribute without its line end: false when it
// cannot be read or is longer than `size` - 1 characters.
bool ReadAttribute(const char *path, char *text, std::size_t size) {
    int fd;
    do fd = open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    std::size_t length = 0;
    bool ok = true;
    while (length < size) {
        const ssize_t n = read(fd, text + length, size - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        length += static_cast<std::size_t>(n);
    }
    close(fd);
    if (!ok || length >= size) return false;
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
    text[length] = '\0';
    return true;
}

// A hexadecimal attribute of exactly `digits` digits (as sysfs writes
// idVendor, idProduct and bInterfaceNumber): its value, or -1.
int HexAttribute(const char *path, std::size_t digits) {
    char text[16];
    if (!ReadAttribute(path, text, sizeof text) || std::strlen(text) != digits) return -1;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A small decimal attribute, blanks before it allowed (" 2" is how sysfs
// writes bNumInterfaces): its value, or -1.
int DecimalAttribute(const char *path) {
    char text[16];
    if (!ReadAttribute(path, text, sizeof text)) return -1;
    const char *p = text;
    while (*p == ' ') ++p;
    if (*p == '\0' || std::strlen(p) > 3) return -1;
    int value = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
    }
    return value;
}

// The listing entry of printer lpN, or false when its ids cannot be read
// or the entry does not fit `entry`.
bool PrinterEntry(const char *classDir, const char *devRoot, int n, char *entry, std::size_t size) {
    char path[PATH_MAX];
    auto attribute = [&](const char *relative) {
        const int length = std::snprintf(path, sizeof path, "%s/lp%d/device/%s", classDir, n, relative);
        return length > 0 && static_cast<std::size_t>(length) < sizeof path;
    };
    // "device" is the interface; ".." from it is the USB device itself.
    if (!attribute("../idVendor")) return false;
    const int vendor = HexAttribute(path, 4);
    if (!attribute("../idProduct")) return false;
    const int product = HexAttribute(path, 4);
    if (vendor < 0 || product < 0) return false;

    char interfacePart[8] = "";
    if (attribute("../bNumInterfaces") && DecimalAttribute(path) > 1 && attribute("bInterfaceNumber")) {
        const int number = HexAttribute(path, 2);
        if (number >= 0) std::snprintf(interfacePart, sizeof interfacePart, "&mi_%02x", number);
    }
    const int length = std::snprintf(entry, size, "usb#vid_%04x&pid_%04x%s#lp%d#%s/usb/lp%d", vendor, product,
                                     interfacePart, n, devRoot, n);
    return length > 0 && static_cast<std::size_t>(length) < size;
}

}  // namespace

int ListUsbPrintersIn(const char *sysRoot, const char *devRoot, DevicePathList &list) {
    list.count = 0;
    list.paths[0][0] = '\0';
    char classDir[PATH_MAX];
    const int length = std::snprintf(classDir, sizeof classDir, "%s/class/usbmisc", sysRoot);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof classDir) return 0;

    DIR *dir = opendir(classDir);
    if (dir == nullptr) {
        // The class appears when the first such device does; until then
        // there is simply no printer.
        return errno == ENOENT ? 1 : 0;
    }
    std::vector<int> numbers;
    for (dirent *item; (item = readdir(dir)) != nullptr;) {
        const int n = NumberAfter(item->d_name, "lp");
        if (n >= 0) numbers.push_back(n);
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    char entry[kUsbPathCapacity];
    for (int n : numbers) {
        if (list.Full()) break;
        if (PrinterEntry(classDir, devRoot, n, entry, sizeof entry)) list.Add(entry, sizeof entry);
    }
    return 1;
}

const char *UsbEntryDevicePath(const char *entry) {
    if (entry == nullptr || std::strncmp(entry, "usb#", 4) != 0) return nullptr;
    const char *p = entry + 4;
    for (int field = 0; field < 2; ++field) {
        p = std::strchr(p, '#');
        if (p == nullptr) return nullptr;
        ++p;
    }
    return *p == '/' ? p : nullptr;
}

}  // namespace velmora::posix

namespace velmora::transport {

int ListUsbPrinters(DevicePathList &list) { return posix::ListUsbPrintersIn(posix::kSysRoot, posix::kDevRoot, list); }

int OpenUsbPrinter(const char *path) {
    const char *node = posix::UsbEntryDevicePath(path);
    if (node == nullptr) return VELMORA_ERR_ARGUMENT;
    return posix::OpenDeviceNode(node, posix::NodeUse::Printer);
}

}  // namespace velmora::transport
