// Serial and parallel ports.  Only the port's own name reaches the open,
// never a path: the name is tested whole and the device path is built from
// what passed the test.
#include <optional>

#include "errors.h"
#include "handle.h"
#include "ports.h"
#include "transport.h"

namespace {

using velmora::transport::SerialSettings;

static_assert(NOPARITY == 0 && ODDPARITY == 1 && EVENPARITY == 2 && MARKPARITY == 3 && SPACEPARITY == 4 &&
                  ONESTOPBIT == 0 && ONE5STOPBITS == 1 && TWOSTOPBITS == 2,
              "the line record's codes are those of velmora::LineFrame");

// What the classic "COMn:rate" settings text means, applied by hand for
// systems whose BuildCommDCB refuses that short form (Wine's reader of the
// classic form wants parity, data and stop bits after the rate, and takes
// "COMn:rate" alone for a malformed text): the rate, no software or
// hardware handshake, DTR and RTS on.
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

// The rest of the line exactly as the settings say: data bits, parity,
// stop bits and flow control.  False for a value no line has.
bool ApplyLine(DCB &dcb, const SerialSettings &line) {
    if (line.dataBits < 5 || line.dataBits > 8) return false;
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    switch (line.parity) {
    case 'N': dcb.Parity = NOPARITY; break;
    case 'E': dcb.Parity = EVENPARITY; break;
    case 'O': dcb.Parity = ODDPARITY; break;
    case 'M': dcb.Parity = MARKPARITY; break;
    case 'S': dcb.Parity = SPACEPARITY; break;
    default: return false;
    }
    dcb.fParity = line.parity != 'N';
    if (line.stopBits != 1 && line.stopBits != 2) return false;
    dcb.StopBits = line.stopBits == 1 ? ONESTOPBIT : TWOSTOPBITS;
    using Flow = SerialSettings::Flow;
    dcb.fOutX = dcb.fInX = line.flow == Flow::XonXoff;
    dcb.fOutxCtsFlow = line.flow == Flow::RtsCts;
    dcb.fRtsControl = line.flow == Flow::RtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutxDsrFlow = line.flow == Flow::DtrDsr;
    dcb.fDtrControl = line.flow == Flow::DtrDsr ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
    return true;
}

// The port's current settings, with a frame field no line can have set to
// the common one: a port can report such a value (Wine reads a terminal
// whose flags name no parity as a parity left unset), and setting it back
// would fail.
bool CurrentSettings(HANDLE port, DCB &dcb) {
    if (!GetCommState(port, &dcb)) return false;
    const velmora::LineFrame frame = velmora::SaneLineFrame({dcb.ByteSize, dcb.Parity, dcb.StopBits});
    dcb.ByteSize = static_cast<BYTE>(frame.dataBits);
    dcb.Parity = static_cast<BYTE>(frame.parity);
    dcb.StopBits = static_cast<BYTE>(frame.stopBits);
    return true;
}

// The port's current settings, the rate as the settings text "COMn:rate"
// gives it (or by hand where that text is refused), then the rest of the
// line unless the rate alone is asked for.  False when any step fails.
bool SetUpLine(HANDLE port, const velmora::PortName &name, const SerialSettings &line) {
    char text[velmora::kSettingsTextSize];
    if (!velmora::FormatSerialSettings(name.name, line.rate, text)) return false;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    return CurrentSettings(port, dcb) && (BuildCommDCBA(text, &dcb) || ApplyClassicSettings(dcb, line.rate)) &&
           (line.rateOnly || ApplyLine(dcb, line)) && SetCommState(port, &dcb);
}

}  // namespace

namespace velmora::transport {

int OpenPort(PortKind kind, const char *name, const SerialSettings *serial) {
    const std::optional<PortName> port = ParsePortName(name, kind == PortKind::Serial ? "COM" : "LPT");
    if (!port) return kBadArgument;
    const int printer = win::OpenDevice(port->path);
    if (printer < 0 || kind != PortKind::Serial) return printer;
    const SerialSettings defaults;
    if (!SetUpLine(win::ToHandle(printer), *port, serial ? *serial : defaults)) {
        CloseHandle(win::ToHandle(printer));
        return kSerialSetup;
    }
    return printer;
}

}  // namespace velmora::transport
