// The serial and parallel port opens.  The port name goes to the transport
// unchanged, which takes only what names a port on its platform ("COMn",
// "LPTn", and device paths where devices are named by path).
#include "boundary.h"
#include "errors.h"
#include "transport.h"
#include "velmora.h"

namespace transport = velmora::transport;
using velmora::GuardCode;

extern "C" int VELMORA_CALL uniOpenComA(const char *portName, int baudRate) {
    return GuardCode([&]() -> int {
        if (portName == nullptr) return velmora::kBadArgument;
        transport::SerialSettings line;  // 8 data bits, no parity, 1 stop bit, no flow control
        line.rate = baudRate;
        return transport::OpenPort(transport::PortKind::Serial, portName, &line);
    });
}

extern "C" int VELMORA_CALL uniOpenLpt(const char *portName) {
    return GuardCode([&]() -> int {
        if (portName == nullptr) return velmora::kBadArgument;
        return transport::OpenPort(transport::PortKind::Parallel, portName, nullptr);
    });
}
