// The rules of a handle's time limits, the same for every transport: which
// bound a read waits, what a write may take, what a stalled handle gives.
// Each platform's Write, Read, SetTimeLimits and Close apply them through
// these functions; only how a wait is bounded is the platform's own.
#pragma once
#include "errors.h"
#include "handles.h"

namespace velmora::transport {

// What a write on the handle may do: nothing (a handle a limited write
// left stalled: the write fails at once, without a system call), or take
// the bytes with at most `limitMs` between two pieces the device took
// (0: no limit, the write waits as long as the device makes it).
struct WriteRule {
    bool refused;
    int limitMs;
};

inline WriteRule WriteRuleOf(int printer) {
    const HandleState state = StateOf(printer);
    return {state.stalled, state.writeLimitMs};
}

// What a read on the handle may do: nothing (a stalled handle), or wait at
// most `timeoutMs`: the handle's read limit when one is set, whatever bound
// the call asked for (kDeviceTimeout included); otherwise the call's own.
// `limited` says that the handle's limit decides: every device must then
// bound the wait, also one whose reads otherwise follow its own rules.
struct ReadRule {
    bool refused;
    int timeoutMs;
    bool limited;
};

inline ReadRule ReadRuleOf(int printer, int timeoutMs) {
    const HandleState state = StateOf(printer);
    const bool limited = state.readLimitMs > 0;
    return {state.stalled, limited ? state.readLimitMs : timeoutMs, limited};
}

// Whether a limited write left the handle unable to take more: nothing
// then reaches the device (no read, no write, no discarding of input).
inline bool IsStalled(int printer) { return StateOf(printer).stalled; }

// A limited write that ran out of time: the handle takes nothing more
// until it is closed.  The write's result.
inline int WriteTimedOut(int printer) {
    MarkStalled(printer);
    return kNotConnected;
}

// SetTimeLimits' rules before the handle is looked at: a negative limit is
// kBadArgument (whatever the handle), a negative handle kNotConnected;
// kDone when the platform may go on to check that the handle is open.
inline int CheckTimeLimits(int printer, int writeMs, int readMs) {
    if (writeMs < 0 || readMs < 0) return kBadArgument;
    if (printer < 0) return kNotConnected;
    return kDone;
}

// Stores the limits of a handle the platform found open; a handle a write
// left stalled keeps its state and gives kNotConnected.
inline int StoreTimeLimits(int printer, int writeMs, int readMs) {
    if (StateOf(printer).stalled) return kNotConnected;
    SetLimits(printer, writeMs, readMs);
    return kDone;
}

// A print-queue handle value is never a system handle: it is open exactly
// while its entry holds a queue.
inline bool IsOpenQueue(int printer) { return IsQueueHandleValue(printer) && StateOf(printer).queue != nullptr; }

}  // namespace velmora::transport
