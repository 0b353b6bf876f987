// Time limits per handle (uniSetTimeLimits): the arguments it takes and
// refuses, and the reads a printer that never answers gets under them.
#pragma once
#include <climits>

#include "common.h"

namespace cases {

struct LimitArguments {
    const char *what;
    int writeMs, readMs;
    int onOpenHandle;  // the result on an open handle
};

inline constexpr LimitArguments kLimitArguments[] = {
    {"no limits (the default)", 0, 0, 1},
    {"a write limit", 300, 0, 1},
    {"a read limit", 0, 250, 1},
    {"both", 300, 250, 1},
    {"the largest", INT_MAX, INT_MAX, 1},
    {"a negative write limit", -1, 0, VELMORA_ERR_ARGUMENT},
    {"a negative read limit", 0, -1, VELMORA_ERR_ARGUMENT},
    {"both negative", INT_MIN, INT_MIN, VELMORA_ERR_ARGUMENT},
};

// Values that name no open device (no open returns them): uniSetTimeLimits
// refuses them with VELMORA_ERR_NOT_CONNECTED.
inline constexpr int kNoDeviceValues[] = {0x7FFFFFFF, 0x7FFFFFFC, 0x7FFFFFFE, 0x10001};

// On a negative handle an argument refusal still comes first; anything
// else is VELMORA_ERR_NOT_CONNECTED.
inline int OnNegativeHandle(const LimitArguments &a) {
    return a.onOpenHandle == VELMORA_ERR_ARGUMENT ? VELMORA_ERR_ARGUMENT : VELMORA_ERR_NOT_CONNECTED;
}

// The reads of a handle, each run on a printer that never answers: what the
// call then returns, and how long it waits without a read limit (kNoBound:
// as long as the device's rules say, for ever on a silent network printer).
constexpr int kNoBound = -1;

struct SilentRead {
    const char *what;
    int (*call)(int printer);
    int silentResult;
    int ownBoundMs;     // waited before the read, plus the read's own bound
    int stalledResult;  // what it gives on a handle a limited write left stalled
    // On a handle without limits whose printer stopped reading (its output
    // buffer full): the longest the call may wait for the printer to take
    // its request, after which it gives silentResult (kNoBound: a plain
    // read, which sends nothing).
    int fullBufferBoundMs;
};

inline int ReadOneByte(int printer) {
    unsigned char byte = 0;
    return uniRead(printer, &byte, 1);
}
inline int AskPrintState(int printer) {
    unsigned char status = 0;
    return ReadPrintState(printer, &status);
}
inline int AskRealTimeStatus(int printer) {
    unsigned char status = 0;
    unsigned flags = 0;
    return uniReadRealTimeStatus(printer, 1, &status, &flags);
}
inline int AskLabelStatus(int printer) {
    unsigned char status = 0;
    unsigned flags = 0;
    return TSPL_ReadStatus(printer, &status, &flags);
}

inline constexpr SilentRead kSilentReads[] = {
    {"uniRead", ReadOneByte, 0, kNoBound, 0, kNoBound},
    {"ReadPrintState", AskPrintState, 0, 200 + 1000, 0, 1000},
    {"uniReadRealTimeStatus", AskRealTimeStatus, 0, 1000, VELMORA_ERR_NOT_CONNECTED, 1000},
    {"TSPL_ReadStatus", AskLabelStatus, 0, 1000, VELMORA_ERR_NOT_CONNECTED, 1000},
};

// Read limits shorter and longer than the status calls' own bound.
inline constexpr int kShortReadLimitMs = 300;
inline constexpr int kLongReadLimitMs = 4000;
// An answer that comes later than the status calls' own bound allows and
// well within the long limit.
inline constexpr int kLateAnswerMs = 1500;

// A write limit, and a block larger than any buffer between the library
// and a printer that stopped reading (socket, pipe and terminal buffers).
inline constexpr int kWriteLimitMs = 300;
inline constexpr int kStallingBlock = 32 << 20;
// How much longer than its limit any call may take before it counts as hung.
inline constexpr int kHangMarginMs = 5000;

// A write limit counts from the last moment the printer took a byte, across
// every piece and system call of the write: to a printer that stopped
// reading, a limited write of kStallingBlock fails no sooner than its limit
// and no later than the limit plus kStallSlackMs after it began (the
// buffers on the way fill within a few milliseconds first).
// A busy machine can delay any one run (a 32-bit build runs emulated on
// some): each limit gets up to kStallAttempts runs, every one failing no
// sooner than the limit and the fastest within the slack; a write that
// waits twice its limit, or any systematic overshoot, fails them all.
inline constexpr int kStallLimitsMs[] = {200, 500, 1000};
inline constexpr int kStallSlackMs = 150;
inline constexpr int kStallAttempts = 3;

// A printer that takes bytes slowly but steadily is never taken for one
// that stopped: it reads kSteadyPiece bytes every kSteadyPauseMs, and a
// write of kSteadyBlock under a kSteadyLimitMs limit completes.  The block
// outgrows the buffers on the way by many of its pauses, so the write lasts
// them (at this pace 16 MiB would take minutes).  The printer is a network
// printer as one is: a small receive window (kPrinterWindow) and Ethernet's
// segment size, so its window opens as it reads.
inline constexpr int kSteadyPiece = 64 * 1024;
inline constexpr int kSteadyPauseMs = 900;
inline constexpr int kSteadyLimitMs = 2000;
inline constexpr int kSteadyBlock = 1 << 20;
inline constexpr int kPrinterWindow = 16 * 1024;
inline constexpr int kPrinterSegment = 1460;

// A status call on a printer whose output buffer is full returns within
// its fullBufferBoundMs plus this much.
inline constexpr int kStatusSlackMs = 300;

}  // namespace cases
