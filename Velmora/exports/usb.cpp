// The three USB printer opens: a fresh listing of the present printers on
// every call, then one open of a listed path.
#include <memory>

#include "boundary.h"
#include "errors.h"
#include "transport.h"
#include "usbpath.h"
#include "velmora.h"

namespace {

namespace transport = velmora::transport;
using velmora::DevicePathList;

// The present USB printers.  The list is 67 KB: it lives on the heap, not
// on the caller's stack (running out of memory here is the guard's
// kNoMemory).  A listing that cannot start reads as no printer.
std::unique_ptr<DevicePathList> ListedPrinters() {
    auto list = std::make_unique<DevicePathList>();
    if (!transport::ListUsbPrinters(*list)) list->count = 0;
    return list;
}

}  // namespace

using velmora::GuardCode;

extern "C" int VELMORA_CALL uniOpenUsb(void) {
    return GuardCode([]() -> int {
        const auto list = ListedPrinters();
        if (list->count == 0) return velmora::kNotConnected;
        return transport::OpenUsbPrinter(list->paths[0]);
    });
}

extern "C" int VELMORA_CALL uniOpenUsbEx(int position) {
    return GuardCode([&]() -> int {
        if (position < 0) return velmora::kBadArgument;
        const auto list = ListedPrinters();
        if (position >= list->count) return velmora::kNotConnected;
        return transport::OpenUsbPrinter(list->paths[position]);
    });
}

// The first matching printer that opens, in list order: one that is busy
// does not hide a later one, and no other handle is left open.  When none
// opens: VELMORA_ERR_ACCESS_DENIED if a matching printer refused this
// process, else VELMORA_ERR_NOT_CONNECTED.
extern "C" int VELMORA_CALL uniOpenUsbByVidPid(int vendorId, int productId) {
    return GuardCode([&]() -> int {
        const auto list = ListedPrinters();
        int failure = velmora::kNotConnected;
        for (int i = 0; i < list->count; ++i) {
            if (!velmora::UsbPathMatches(list->paths[i], vendorId, productId)) continue;
            const int printer = transport::OpenUsbPrinter(list->paths[i]);
            if (printer >= 0) return printer;
            if (printer == velmora::kAccessDenied) failure = printer;
        }
        return failure;
    });
}
