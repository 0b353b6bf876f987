// Serial and parallel port opens.
#include <string>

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

extern "C" int VELMORA_CALL uniOpenComA(const char *portName, int baudRate) {
    if (velmora::CheckPortName(portName, "COM") != 0) return -4;
    char settings[velmora::kSettingsTextSize];
    if (!velmora::FormatSerialSettings(portName, baudRate, settings)) return -4;

    int printer = velmora::win::OpenDevice(velmora::DeviceNamespacePath(portName).c_str());
    if (printer == -1) return -1;
    HANDLE h = velmora::win::ToHandle(printer);

    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    bool ok = GetCommState(h, &dcb) &&
              (BuildCommDCBA(settings, &dcb) || ApplyClassicSettings(dcb, baudRate)) &&
              SetCommState(h, &dcb);
    if (!ok) {
        CloseHandle(h);
        return -2;
    }
    return printer;
}

extern "C" int VELMORA_CALL uniOpenLpt(const char *portName) {
    if (velmora::CheckPortName(portName, "LPT") != 0) return -4;
    return velmora::win::OpenDevice(velmora::DeviceNamespacePath(portName).c_str());
}
