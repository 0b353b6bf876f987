// The raw I/O exports: the caller's bytes written whole, a read, a close,
// and the handle's time limits.
#include "boundary.h"
#include "errors.h"
#include "handles.h"
#include "transport.h"
#include "velmora.h"

namespace transport = velmora::transport;
using velmora::GuardCode;
using velmora::GuardFlag;

extern "C" int VELMORA_CALL uniWrite(int printer, const void *data, int size) {
    return GuardCode([&]() -> int {
        if (size < 0 || (data == nullptr && size > 0)) return velmora::kBadArgument;
        return transport::Write(printer, data, static_cast<std::size_t>(size));
    });
}

extern "C" int VELMORA_CALL uniSetTimeLimits(int printer, int writeMs, int readMs) {
    return GuardCode([&] { return transport::SetTimeLimits(printer, writeMs, readMs); });
}

// 1 when the read succeeded, whatever number of bytes it delivered (none
// included); the read waits as the device's own rules say.  Under a read
// limit, a read that asked for bytes and got none within it is 0: the
// caller learns that the wait ran out.
extern "C" int VELMORA_CALL uniRead(int printer, void *buffer, int size) {
    return GuardFlag([&] {
        // Negative values are never handles (on Windows some are
        // pseudo-handles of the process or thread): no system call.
        if (printer < 0 || size < 0 || (buffer == nullptr && size > 0)) return 0;
        const int read = transport::Read(printer, buffer, static_cast<std::size_t>(size), transport::kDeviceTimeout);
        if (read < 0) return 0;
        if (read == 0 && size > 0 && transport::StateOf(printer).readLimitMs > 0) return 0;
        return 1;
    });
}

extern "C" int VELMORA_CALL uniClose(int printer) {
    return GuardFlag([&] {
        if (printer < 0) return 0;  // on Windows, closing -1 would "close" the current process
        return transport::Close(printer);
    });
}
