// The rules of a handle's time limits, the same for every transport: which
// bound a read waits, what a write may take, what a stalled handle gives.
// Each platform's Write, Read, SetTimeLimits and Close apply them through
// these functions; only how a wait is bounded is the platform's own.
#pragma once
#include <cstddef>
#include <cstdint>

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

// What a status request may do: nothing (a stalled handle), or wait at most
// `boundMs` for the device to take it: the same bound as the answer's read
// (the handle's read limit when one is set, else the call's own), whatever
// the handle's write limit, and also on a handle without one.
struct RequestRule {
    bool refused;
    int boundMs;
};

inline RequestRule RequestRuleOf(int printer, int ownMs) {
    const ReadRule read = ReadRuleOf(printer, ownMs);
    return {read.refused, read.timeoutMs};
}

// How a write under a bound ended, and how many bytes the device took.
enum class BoundedEnd { Whole, Failed, TimedOut };
struct BoundedWrite {
    BoundedEnd end;
    std::size_t taken;
};

// A status request's result from its bounded write: 1 when the device took
// it whole; 0 when it took none of it within the bound (the handle is left
// as it was, and the caller hears "no answer"); kNotConnected when the
// device failed, or took only part of it in time: a command was cut short,
// so the handle is stalled as by a limited write.
inline int RequestResult(int printer, const BoundedWrite &write) {
    if (write.end == BoundedEnd::Whole) return kDone;
    if (write.end == BoundedEnd::TimedOut && write.taken == 0) return kNothingToSend;
    if (write.end == BoundedEnd::TimedOut) return WriteTimedOut(printer);
    return kNotConnected;
}

// How often a limited write looks at the device while it takes nothing:
// its output queue, and one more try of the write (a device that reports
// room only once much of its buffer has drained still takes what fits).
inline constexpr int kProgressLookMs = 20;

// The clock of a write under a limit: it runs out when the device has
// taken nothing for `limitMs`, counted from the start of the write or the
// last moment the device was seen to take bytes, across every piece and
// system call of the write.  Where the device tells how many written bytes
// it still holds (its output queue), bytes leaving that queue are what
// counts: room that appears in a buffer without bytes leaving it (a buffer
// that grows) is not progress.  Elsewhere a system call that takes bytes
// counts (there is room only because bytes left).  Progress is dated to
// the look before the one that saw it, so a printer that stopped is never
// held for longer than its limit plus one look.
class WriteClock {
public:
    WriteClock(int limitMs, long long nowMs, long long level)
        : limitMs_(limitMs), last_(nowMs), look_(nowMs), level_(level) {}
    // What a look saw: the bytes written since the last look (0 for none),
    // and the queue's level now (negative: the device cannot tell).
    void Saw(long long written, long long level, long long nowMs) {
        const bool left = level >= 0 && level_ >= 0 ? level < level_ + written : written > 0;
        if (left) last_ = look_;
        level_ = level;
        look_ = nowMs;
    }
    bool RanOut(long long nowMs) const { return nowMs - last_ >= limitMs_; }
    // How long the next wait may last: until the limit runs out, and no
    // longer than kProgressLookMs.
    int NextWaitMs(long long nowMs) const {
        const long long left = last_ + limitMs_ - nowMs;
        return left <= 0 ? 0 : left < kProgressLookMs ? static_cast<int>(left) : kProgressLookMs;
    }

private:
    int limitMs_;
    long long last_;   // the last moment the device was seen to take bytes
    long long look_;   // the last look
    long long level_;  // the queue's level then
};

// Hands `size` bytes to a device under the write clock above, in pieces of
// at most `maxPiece`.  The platform supplies:
//   tryWrite(const std::uint8_t *bytes, std::size_t count): one attempt that
//     does not wait longer than a look: the bytes taken (0 for none now), or
//     negative when the device failed;
//   queued(): the device's output queue level in bytes, or -1 when unknown;
//   wait(int ms): waits at most `ms` for room; false when the device failed;
//   nowMs(): a monotonic clock in milliseconds.
// A zero-length write makes one attempt.  The result says how it ended and
// how many bytes were taken.
template <class TryWrite, class Queued, class Wait, class Now>
BoundedWrite WriteWithinLimit(const void *data, std::size_t size, std::size_t maxPiece, int limitMs,
                              TryWrite &&tryWrite, Queued &&queued, Wait &&wait, Now &&nowMs) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    std::size_t done = 0;
    WriteClock clock(limitMs, nowMs(), queued());
    for (;;) {
        const std::size_t left = size - done;
        const std::size_t piece = left < maxPiece ? left : maxPiece;
        const long long n = tryWrite(bytes + done, piece);
        if (n < 0 || static_cast<unsigned long long>(n) > piece) return {BoundedEnd::Failed, done};
        done += static_cast<std::size_t>(n);
        if (done == size) return {BoundedEnd::Whole, done};
        const long long now = nowMs();
        clock.Saw(n, queued(), now);
        if (clock.RanOut(now)) return {BoundedEnd::TimedOut, done};
        if (n == 0 && !wait(clock.NextWaitMs(now))) return {BoundedEnd::Failed, done};
    }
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
