// The serial and parallel port opens.  The port name goes to the transport
// unchanged, which takes only what names a port on its platform ("COMn",
// "LPTn", and device paths where devices are named by path).
#include "boundary.h"
#include "errors.h"
#include "transport.h"
#include "velmora.h"

#include <optional>

namespace transport = velmora::transport;
using velmora::GuardCode;

namespace {

// The line a uniOpenComEx call asks for, or nullopt for a setting no line
// has.  The rate is passed on as it is: the line refuses what it cannot run.
std::optional<transport::SerialSettings> Line(int rate, int dataBits, int parity, int stopBits, int flow) {
    using Flow = transport::SerialSettings::Flow;
    transport::SerialSettings line;
    line.rate = rate;
    if (dataBits < 5 || dataBits > 8) return std::nullopt;
    line.dataBits = dataBits;
    switch (parity) {
    case 'N':
    case 'E':
    case 'O':
    case 'M':
    case 'S': line.parity = static_cast<char>(parity); break;
    default: return std::nullopt;
    }
    if (stopBits != 1 && stopBits != 2) return std::nullopt;
    line.stopBits = stopBits;
    switch (flow) {
    case VELMORA_FLOW_NONE: line.flow = Flow::None; break;
    case VELMORA_FLOW_XON_XOFF: line.flow = Flow::XonXoff; break;
    case VELMORA_FLOW_RTS_CTS: line.flow = Flow::RtsCts; break;
    case VELMORA_FLOW_DTR_DSR: line.flow = Flow::DtrDsr; break;
    default: return std::nullopt;
    }
    return line;
}

}  // namespace

extern "C" int VELMORA_CALL uniOpenComA(const char *portName, int baudRate) {
    return GuardCode([&]() -> int {
        if (portName == nullptr) return velmora::kBadArgument;
        transport::SerialSettings line;
        line.rate = baudRate;
        line.rateOnly = true;  // the rest of the line stays as the port has it
        return transport::OpenPort(transport::PortKind::Serial, portName, &line);
    });
}

extern "C" int VELMORA_CALL uniOpenLpt(const char *portName) {
    return GuardCode([&]() -> int {
        if (portName == nullptr) return velmora::kBadArgument;
        return transport::OpenPort(transport::PortKind::Parallel, portName, nullptr);
    });
}

extern "C" int VELMORA_CALL uniOpenComEx(const char *portName, int baudRate, int dataBits, int parity, int stopBits,
                                         int flow) {
    return GuardCode([&]() -> int {
        if (portName == nullptr) return velmora::kBadArgument;
        const std::optional<transport::SerialSettings> line = Line(baudRate, dataBits, parity, stopBits, flow);
        if (!line) return velmora::kBadArgument;
        return transport::OpenPort(transport::PortKind::Serial, portName, &*line);
    });
}
