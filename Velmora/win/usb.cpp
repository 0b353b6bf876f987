// USB printers: enumeration of the USB printing device interfaces through
// the Setup API, and the open of one listed device path.
#include "handle.h"  // windows.h first: setupapi.h builds on it

#include <setupapi.h>

#include <cstdlib>
#include <cstring>

#include "transport.h"
#include "usbpath.h"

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

namespace velmora::transport {

int ListUsbPrinters(DevicePathList &list) { return EnumUsbPrinterPaths(list); }

int OpenUsbPrinter(const char *path) { return win::OpenDevice(path); }

}  // namespace velmora::transport
