// Network printers: the network start-up and the TCP connection.
#include <cstdint>

#include "boundary.h"
#include "errors.h"
#include "ports.h"
#include "transport.h"
#include "velmora.h"

namespace {

// How long a connection may take before the printer counts as unreachable.
constexpr int kConnectTimeoutMs = 5000;

}  // namespace

namespace transport = velmora::transport;
using velmora::GuardCode;
using velmora::GuardFlag;

extern "C" int VELMORA_CALL uniInitNetSev(void) {
    return GuardFlag([] { return transport::StartNetwork() ? 1 : 0; });
}

// The connection goes to exactly the address that passed the dotted-decimal
// test: it is built from the parsed numbers, never read a second time by a
// parser with other rules.  The port is the low 16 bits of the argument.
extern "C" int VELMORA_CALL uniConnectNetPortByIp(const char *ipv4, int port, int /*unused*/) {
    return GuardCode([&]() -> int {
        std::uint32_t address;
        if (!velmora::ParseDottedIPv4(ipv4, &address)) return velmora::kBadArgument;
        return transport::ConnectTcp(address, static_cast<std::uint16_t>(port & 0xffff), kConnectTimeoutMs);
    });
}
