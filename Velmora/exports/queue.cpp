// Print queues: a spooler's queue opened by name for raw printing, and the
// end of a job on it.  Every command export prints to such a handle as to a
// port; the transport gathers the writes into jobs.
#include "boundary.h"
#include "errors.h"
#include "ports.h"
#include "transport.h"
#include "velmora.h"

namespace transport = velmora::transport;
using velmora::GuardCode;

extern "C" int VELMORA_CALL uniOpenPrinterQueue(const char *queueName) {
    return GuardCode([&]() -> int {
        if (!velmora::IsQueueName(queueName)) return velmora::kBadArgument;
        return transport::OpenQueue(queueName);
    });
}

extern "C" int VELMORA_CALL uniEndPrintJob(int printer) {
    return GuardCode([&]() -> int {
        if (printer < 0) return velmora::kNotConnected;  // never a handle: nothing is touched
        return transport::EndJob(printer);
    });
}
