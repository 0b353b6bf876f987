// The table of handle states (handles.h).
#include "handles.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace velmora::transport {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<int, HandleState> entries;
    int nextQueue = kQueueHandleFirst;
    int nextDocument = kDocumentHandleFirst;
};

// A free value of the range [first, last] (steps of 4) for `state`,
// starting at `next`: the handle, or -1 when every value is taken.
// Called under the table's lock.
int AddInRange(Table &t, int &next, int first, int last, HandleState state) {
    const long long values = (static_cast<long long>(last) - first) / 4 + 1;
    for (long long tried = 0; tried < values; ++tried) {
        const int candidate = next;
        next = candidate >= last ? first : candidate + 4;
        if (t.entries.count(candidate) != 0) continue;
        t.entries.emplace(candidate, std::move(state));
        return candidate;
    }
    return -1;
}

// Made on first use and never destroyed, so a close from another
// library's destructor at process exit still finds it.
Table &TheTable() {
    static Table *table = new Table;
    return *table;
}

// Removes the handle's entry and hands it over.
std::optional<HandleState> Take(int printer) {
    Table &t = TheTable();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto found = t.entries.find(printer);
    if (found == t.entries.end()) return std::nullopt;
    HandleState state = std::move(found->second);
    t.entries.erase(found);
    return state;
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
    HandleState state;
    state.queue = std::move(queue);
    return AddInRange(t, t.nextQueue, kQueueHandleFirst, kQueueHandleLast, std::move(state));
}

int AddDocument(std::shared_ptr<Document> document, PrinterProfile profile) {
    Table &t = TheTable();
    std::lock_guard<std::mutex> hold(t.lock);
    HandleState state;
    state.document = std::move(document);
    state.profile = profile;
    return AddInRange(t, t.nextDocument, kDocumentHandleFirst, kDocumentHandleLast, std::move(state));
}

std::shared_ptr<PrintQueue> Forget(int printer) {
    std::optional<HandleState> state = Take(printer);
    return state ? std::move(state->queue) : nullptr;
}

std::shared_ptr<Document> ForgetDocument(int printer) {
    std::optional<HandleState> state = Take(printer);
    return state ? std::move(state->document) : nullptr;
}

}  // namespace velmora::transport
