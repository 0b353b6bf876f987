// USB printers: enumeration of the USB printing device interfaces through
// the Setup API, and the three opens.
#include "handle.h"  // windows.h first: setupapi.h builds on it

#include <setupapi.h>

#include <cstdlib>
#include <cstring>

#include "boundary.h"
#include "errors.h"
#include "usbpath.h"
#include "velmora.h"

namespace {

// GUID_DEVINTERFACE_USBPRINT
const GUID kUsbPrintInterface = {0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};

using velmora::DevicePathList;

// Fills the list with the paths of the present USB printers, in enumeration
// order.  Returns 0 when the enumeration cannot start, else 1 (the count
// tells how many were found).  Paths that do not fit an entry are skipped.
int EnumUsbPrinterPaths(DevicePathList &list) {
    list.count = 0;
    list.paths[0][0] = '\0';
    HDEVINFO set = SetupDiGetClassDevsA(&kUsbPrintInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;

    SP_DEVICE_INTERFACE_DETAIL_DATA_A *detail = nullptr;
    for (DWORD index = 0; !list.Full(); ++index) {
        SP_DEVICE_INTERFACE_DATA data = {};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &kUsbPrintInterface, index, &data)) break;
        DWORD required = 0;
        if (SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr)) break;
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) break;
        std::free(detail);
        detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(std::malloc(required));
        if (detail == nullptr) break;
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        SP_DEVINFO_DATA info = {};
        info.cbSize = sizeof info;
        if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, &info)) break;
        list.Add(detail->DevicePath, required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath));
    }
    std::free(detail);
    SetupDiDestroyDeviceInfoList(set);
    return 1;
}

}  // namespace

using velmora::GuardCode;

extern "C" int VELMORA_CALL uniOpenUsb(void) {
    return GuardCode([] {
        DevicePathList list;
        if (!EnumUsbPrinterPaths(list) || list.count == 0) return -1;
        return velmora::win::OpenDevice(list.paths[0]);
    });
}

extern "C" int VELMORA_CALL uniOpenUsbEx(int position) {
    return GuardCode([&]() -> int {
        if (position < 0) return velmora::kBadArgument;
        DevicePathList list;
        if (!EnumUsbPrinterPaths(list) || position >= list.count) return velmora::kNotConnected;
        return velmora::win::OpenDevice(list.paths[position]);
    });
}

extern "C" int VELMORA_CALL uniOpenUsbByVidPid(int vendorId, int productId) {
    return GuardCode([&] {
        DevicePathList list;
        if (!EnumUsbPrinterPaths(list) || list.count == 0) return -1;
        // The first matching device that opens; one that is busy does not hide
        // a later one, and no other handle is left open.
        for (int i = 0; i < list.count; ++i) {
            if (!velmora::UsbPathMatches(list.paths[i], vendorId, productId)) continue;
            int printer = velmora::win::OpenDevice(list.paths[i]);
            if (printer != -1) return printer;
        }
        return -1;
    });
}
