// The table of handle states (handles.h).
#include "handles.h"

#include <mutex>
#include <unordered_map>

namespace velmora::transport {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<int, HandleState> entries;
    int nextQueue = kQueueHandleFirst;
};

// Made on first use and never destroyed, so a close from another
// library's destructor at process exit still finds it.
Table &TheTable() {
    static Table *table = new Table;
    return *table;
}

}  // namespace

HandleState StateOf(int printer) {
    Table &t = TheTable();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto found = t.entries.find(printer);
    return found == t.entries.end() ? HandleState{} : found->second;
}

void SetLimits(int printer, int writeLimitMs, int readLimitMs) {
    Table &t = TheTable();
    std::lock_guard<std::mutex> hold(t.lock);
    HandleState &state = t.entries[printer];
    state.writeLimitMs = writeLimitMs;
    state.readLimitMs = readLimitMs;
}

void SetProfile(int printer, PrinterProfile profile) {
    Table &t = TheTable();
    std::lock_guard<std::mutex> hold(t.lock);
    t.entries[printer].profile = profile;
}

void MarkStalled(int printer) {
    Table &t = TheTable();
    std::lock_guard<std::mutex> hold(t.lock);
    t.entries[printer].stalled = true;
}

int AddQueue(std::shared_ptr<PrintQueue> queue) {
    Table &t = TheTable();
    std::lock_guard<std::mutex> hold(t.lock);
    constexpr long long kValues = (static_cast<long long>(kQueueHandleLast) - kQueueHandleFirst) / 4 + 1;
    for (long long tried = 0; tried < kValues; ++tried) {
        const int candidate = t.nextQueue;
        t.nextQueue = candidate >= kQueueHandleLast ? kQueueHandleFirst : candidate + 4;
        if (t.entries.count(candidate) != 0) continue;
        HandleState state;
        state.queue = std::move(queue);
        t.entries.emplace(candidate, std::move(state));
        return candidate;
    }
    return -1;
}

std::shared_ptr<PrintQueue> Forget(int printer) {
    Table &t = TheTable();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto found = t.entries.find(printer);
    if (found == t.entries.end()) return nullptr;
    std::shared_ptr<PrintQueue> queue = std::move(found->second.queue);
    t.entries.erase(found);
    return queue;
}

}  // namespace velmora::transport
