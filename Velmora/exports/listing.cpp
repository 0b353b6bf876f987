// The printer list: every printer the opens can reach, found afresh on
// each call and written as text into the caller's buffer when it fits.
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "boundary.h"
#include "errors.h"
#include "printer_list.h"
#include "transport.h"
#include "usbpath.h"
#include "velmora.h"

namespace {

namespace transport = velmora::transport;

velmora::FoundPrinters FindPrinters() {
    velmora::FoundPrinters found;
    if (!transport::ListQueues(found.queues)) found.queues.clear();
    // The USB path list is 67 KB: on the heap, as the opens keep it.
    auto usb = std::make_unique<velmora::DevicePathList>();
    if (transport::ListUsbPrinters(*usb)) found.usbPaths.assign(usb->paths, usb->paths + usb->count);
    if (!transport::ListPorts(transport::PortKind::Serial, found.serialPorts)) found.serialPorts.clear();
    if (!transport::ListPorts(transport::PortKind::Parallel, found.parallelPorts)) found.parallelPorts.clear();
    return found;
}

}  // namespace

extern "C" int VELMORA_CALL uniListPrinters(char *buffer, int size) {
    if (size < 0 || (buffer == nullptr && size > 0)) return velmora::kBadArgument;
    // An empty string until the whole list is there: a failure part of
    // the way leaves no part of a list behind.
    if (size > 0) buffer[0] = '\0';
    return velmora::GuardCode([&]() -> int {
        const std::string text = velmora::ComposePrinterList(FindPrinters());
        if (text.size() >= static_cast<std::size_t>(INT_MAX)) return velmora::kNoMemory;
        const int needed = static_cast<int>(text.size()) + 1;
        if (needed <= size) std::memcpy(buffer, text.c_str(), static_cast<std::size_t>(needed));
        return needed;
    });
}
