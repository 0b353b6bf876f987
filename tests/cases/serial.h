// uniOpenComEx: the line settings a caller gives, and whether they are
// taken (the line is set up exactly so) or refused before any device is
// touched.
#pragma once
#include "common.h"

namespace cases {

struct SerialLine {
    const char *what;
    int rate, dataBits, parity, stopBits, flow;
    bool refused;
};

inline constexpr SerialLine kSerialLines[] = {
    {"8N1 plain", 9600, 8, 'N', 1, VELMORA_FLOW_NONE, false},
    {"7E1 xon/xoff", 19200, 7, 'E', 1, VELMORA_FLOW_XON_XOFF, false},
    {"7O2 rts/cts", 38400, 7, 'O', 2, VELMORA_FLOW_RTS_CTS, false},
    {"8N2 dtr/dsr", 115200, 8, 'N', 2, VELMORA_FLOW_DTR_DSR, false},
    {"8N1 xon/xoff", 4800, 8, 'N', 1, VELMORA_FLOW_XON_XOFF, false},
    {"8N2 rts/cts", 38400, 8, 'N', 2, VELMORA_FLOW_RTS_CTS, false},
    {"6 bits mark", 4800, 6, 'M', 1, VELMORA_FLOW_NONE, false},
    {"5 bits space", 2400, 5, 'S', 1, VELMORA_FLOW_NONE, false},
    {"4 data bits", 9600, 4, 'N', 1, VELMORA_FLOW_NONE, true},
    {"9 data bits", 9600, 9, 'N', 1, VELMORA_FLOW_NONE, true},
    {"parity lower case", 9600, 8, 'e', 1, VELMORA_FLOW_NONE, true},
    {"parity 0", 9600, 8, 0, 1, VELMORA_FLOW_NONE, true},
    {"parity N+256", 9600, 8, 'N' + 256, 1, VELMORA_FLOW_NONE, true},
    {"0 stop bits", 9600, 8, 'N', 0, VELMORA_FLOW_NONE, true},
    {"3 stop bits", 9600, 8, 'N', 3, VELMORA_FLOW_NONE, true},
    {"flow -1", 9600, 8, 'N', 1, -1, true},
    {"flow 4", 9600, 8, 'N', 1, 4, true},
};

}  // namespace cases
