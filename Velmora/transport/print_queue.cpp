// Print-queue handles: the table's queue object for a handle, and the
// platform's job steps run on it (print_queue.h).
#include "print_queue.h"

#include "transport.h"

namespace velmora::transport {

int EndJob(int printer) {
    if (printer < 0) return kNotConnected;
    if (!IsQueueHandleValue(printer)) return kBadArgument;
    const std::shared_ptr<PrintQueue> queue = StateOf(printer).queue;
    return queue ? FinishJob(*queue) : kNotConnected;
}

namespace queue {

int Write(int printer, const void *data, std::size_t size) {
    const HandleState state = StateOf(printer);
    if (!state.queue || state.stalled) return kNotConnected;
    return WriteToJob(*state.queue, data, size);
}

int Close(int printer) {
    const std::shared_ptr<PrintQueue> queue = Forget(printer);
    if (!queue) return 0;
    ShutQueue(*queue);
    return 1;
}

}  // namespace queue

}  // namespace velmora::transport
