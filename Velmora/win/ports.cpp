// Serial and parallel port opens.  Only the port's own name reaches the
// open, never a path: the name is tested whole and the device path is built
// from what passed the test.
#include "boundary.h"
#include "errors.h"
#include "handle.h"
#include "ports.h"
#include "velmora.h"

namespace {

// What the classic "COMn:rate" settings text means, applied by hand for
// systems whose BuildCommDCB refuses that short form: the rate, no software
// or hardware handshake, DTR and RTS on.
bool ApplyClassicSettings(DCB &dcb, int rate) {
    if (rate <= 0) return false;
    dcb.BaudRate = static_cast<DWORD>(rate);
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    return true;
}

}  // namespace

using velmora::GuardCode;

extern "C" int VELMORA_CALL uniOpenComA(const char *portName, int baudRate) {
    return GuardCode([&]() -> int {
        const std::optional<velmora::PortName> port = velmora::ParsePortName(portName, "COM");
        if (!port) return velmora::kBadArgument;
        char settings[velmora::kSettingsTextSize];
        if (!velmora::FormatSerialSettings(port->name, baudRate, settings)) return velmora::kBadArgument;

        int printer = velmora::win::OpenDevice(port->path);
        if (printer == -1) return velmora::kNotConnected;
        HANDLE h = velmora::win::ToHandle(printer);

        DCB dcb = {};
        dcb.DCBlength = sizeof dcb;
        bool ok = GetCommState(h, &dcb) &&
                  (BuildCommDCBA(settings, &dcb) || ApplyClassicSettings(dcb, baudRate)) &&
                  SetCommState(h, &dcb);
        if (!ok) {
            CloseHandle(h);
            return velmora::kSerialSetup;
        }
        return printer;
    });
}

extern "C" int VELMORA_CALL uniOpenLpt(const char *portName) {
    return GuardCode([&]() -> int {
        const std::optional<velmora::PortName> port = velmora::ParsePortName(portName, "LPT");
        if (!port) return velmora::kBadArgument;
        return velmora::win::OpenDevice(port->path);
    });
}
