// Time limits per handle natively: the arguments uniSetTimeLimits takes,
// a write that runs out of its limit leaving the handle stalled (every
// later call refused without reaching the device, until the close forgets
// it), and reads bounded by the handle's read limit in place of their own.
// The recording transport's clock stands in for time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cases/limits.h"
#include "../cases/receipt.h"
#include "export_checks.h"
#include "handles.h"

using cases::B;
using cases::Bytes;
using recording::Recorder;

namespace {

const Bytes kBlock(100, 0x55);

}  // namespace

TEST(TimeLimits, ArgumentsOnOpenNegativeAndClosedHandles) {
    for (const cases::LimitArguments &a : cases::kLimitArguments) {
        SCOPED_TRACE(a.what);
        recording::Recording r;
        const int h = r->AddDevice();
        EXPECT_EQ(uniSetTimeLimits(h, a.writeMs, a.readMs), a.onOpenHandle);
        const velmora::transport::HandleState state = velmora::transport::StateOf(h);
        EXPECT_EQ(state.writeLimitMs, a.onOpenHandle == 1 ? a.writeMs : 0);
        EXPECT_EQ(state.readLimitMs, a.onOpenHandle == 1 ? a.readMs : 0);

        const std::size_t callsBefore = r->Calls().size();
        EXPECT_EQ(uniSetTimeLimits(-1, a.writeMs, a.readMs), cases::OnNegativeHandle(a));
        EXPECT_EQ(uniSetTimeLimits(INT_MIN, a.writeMs, a.readMs), cases::OnNegativeHandle(a));
        EXPECT_EQ(r->Calls().size(), callsBefore);  // nothing reached the transport's devices

        // A closed handle (and one never opened) is no handle: nothing is kept for it.
        ASSERT_EQ(uniClose(h), 1);
        const int closedResult = a.onOpenHandle == 1 ? VELMORA_ERR_NOT_CONNECTED : a.onOpenHandle;
        EXPECT_EQ(uniSetTimeLimits(h, a.writeMs, a.readMs), closedResult);
        EXPECT_EQ(uniSetTimeLimits(h + 1000, a.writeMs, a.readMs), closedResult);
        EXPECT_EQ(velmora::transport::StateOf(h).writeLimitMs, 0);
        for (const int value : cases::kNoDeviceValues) {
            EXPECT_EQ(uniSetTimeLimits(value, a.writeMs, a.readMs), closedResult) << value;
            EXPECT_EQ(velmora::transport::StateOf(value).writeLimitMs, 0) << value;
            EXPECT_EQ(velmora::transport::StateOf(value).readLimitMs, 0) << value;
        }
    }
}

// A limited write to a printer that stops taking bytes fails after its
// limit; from then on nothing reaches the device until the close, which
// forgets the handle's state.
TEST(TimeLimits, StalledHandleRefusesEverythingUntilClosed) {
    recording::Recording r;
    const int h = r->AddDevice();
    ASSERT_EQ(uniSetTimeLimits(h, cases::kWriteLimitMs, 0), 1);
    r->At(h).takesOnly = 40;
    EXPECT_EQ(uniWrite(h, kBlock.data(), static_cast<int>(kBlock.size())), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(r->Now(), cases::kWriteLimitMs);
    EXPECT_EQ(r->Writes(h), std::vector<Bytes>{Bytes(kBlock.begin(), kBlock.begin() + 40)});
    EXPECT_TRUE(velmora::transport::StateOf(h).stalled);

    const std::vector<std::string> callsAtStall = r->Calls();
    r->Deliver(h, B({0x12}));  // even an answer waiting is not read
    EXPECT_EQ(uniWrite(h, "x", 1), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniWrite(h, nullptr, 0), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(CutPaper(h, 0, 0), VELMORA_ERR_NOT_CONNECTED);
    for (const cases::SilentRead &read : cases::kSilentReads) EXPECT_EQ(read.call(h), read.stalledResult) << read.what;
    EXPECT_EQ(uniSetTimeLimits(h, 0, 0), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_TRUE(velmora::transport::StateOf(h).stalled);
    // Only ReadPrintState's pause is left; no write, read or discard.
    std::vector<std::string> expected = callsAtStall;
    expected.push_back("pause 200");
    expected.push_back("limits " + std::to_string(h) + " 0 0");
    EXPECT_EQ(r->Calls(), expected);

    EXPECT_EQ(uniClose(h), 1);
    EXPECT_FALSE(r->IsOpen(h));
    const velmora::transport::HandleState after = velmora::transport::StateOf(h);
    EXPECT_FALSE(after.stalled);
    EXPECT_EQ(after.writeLimitMs, 0);
}

// Without a limit the same printer holds each write (the recorder counts a
// wait that would never end, in place of the hang), and the handle is not
// stalled: today's behaviour.  A limited write that the printer takes whole succeeds.
TEST(TimeLimits, WritesWithoutLimitOrInTimeKeepTodaysBehaviour) {
    {
        recording::Recording r;
        const int h = r->AddDevice();
        r->At(h).takesOnly = 40;
        EXPECT_EQ(uniWrite(h, kBlock.data(), static_cast<int>(kBlock.size())), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(r->EndlessWaits(), 1);
        EXPECT_FALSE(velmora::transport::StateOf(h).stalled);
        uniWrite(h, "x", 1);
        EXPECT_EQ(checks::WritesMade(Recorder()), 2);  // the next write still reaches the printer
        EXPECT_EQ(r->EndlessWaits(), 2);
    }
    {
        recording::Recording r;
        const int h = r->AddDevice();
        ASSERT_EQ(uniSetTimeLimits(h, cases::kWriteLimitMs, 0), 1);
        r->At(h).takesOnly = static_cast<long long>(kBlock.size());
        EXPECT_EQ(uniWrite(h, kBlock.data(), static_cast<int>(kBlock.size())), 1);
        EXPECT_EQ(r->Writes(h), std::vector<Bytes>{kBlock});
        EXPECT_FALSE(velmora::transport::StateOf(h).stalled);
    }
}

// A silent printer: each read waits its own bound without a read limit
// (uniRead as long as the device says: for ever), and exactly the limit,
// shorter or longer than that bound, with one; uniRead then reports 0.
TEST(TimeLimits, ReadLimitReplacesEachReadsOwnBound) {
    for (const cases::SilentRead &read : cases::kSilentReads) {
        SCOPED_TRACE(read.what);
        {
            recording::Recording r;
            const int h = r->AddDevice();
            const int result = read.call(h);
            if (read.ownBoundMs == cases::kNoBound) {
                EXPECT_EQ(r->EndlessWaits(), 1);  // the recorder's stand-in for the hang
            } else {
                EXPECT_EQ(result, read.silentResult);
                EXPECT_EQ(r->Now(), read.ownBoundMs);
            }
        }
        for (int limit : {cases::kShortReadLimitMs, cases::kLongReadLimitMs}) {
            recording::Recording r;
            const int h = r->AddDevice();
            ASSERT_EQ(uniSetTimeLimits(h, 0, limit), 1);
            EXPECT_EQ(read.call(h), read.silentResult) << limit;
            const long long pause = read.ownBoundMs > 1000 ? read.ownBoundMs - 1000 : 0;
            EXPECT_EQ(r->Now(), pause + limit) << limit;
            EXPECT_EQ(r->EndlessWaits(), 0) << limit;
        }
    }
}

// An answer later than the status calls' own second but within a longer
// read limit is taken; uniRead under a limit delivers what came in time.
TEST(TimeLimits, LateAnswerWithinLongReadLimitIsTaken) {
    {
        recording::Recording r;
        const int h = r->AddDevice();
        ASSERT_EQ(uniSetTimeLimits(h, 0, cases::kLongReadLimitMs), 1);
        r->Reply(h, B({0x12}), cases::kLateAnswerMs);
        unsigned char status = 0;
        EXPECT_EQ(ReadPrintState(h, &status), 1);
        EXPECT_EQ(status, 0x12);
    }
    {
        recording::Recording r;
        const int h = r->AddDevice();
        r->Reply(h, B({0x12}), cases::kLateAnswerMs);
        unsigned char status = 0;
        EXPECT_EQ(uniReadRealTimeStatus(h, 1, &status, nullptr), 0);  // its own second runs out first
    }
    {
        recording::Recording r;
        const int h = r->AddDevice();
        ASSERT_EQ(uniSetTimeLimits(h, 0, cases::kShortReadLimitMs), 1);
        r->Deliver(h, B({0x41, 0x42}));
        unsigned char buffer[4] = {};
        EXPECT_EQ(uniRead(h, buffer, 4), 1);
        EXPECT_EQ(buffer[0], 0x41);
        EXPECT_EQ(uniRead(h, nullptr, 0), 1);  // nothing asked for: nothing missed
    }
}

// A printer whose buffer is full (it takes nothing more): each status call
// waits its bound for the printer to take the request, with or without
// limits, reports no answer, reads nothing and leaves the handle usable;
// the read limit bounds the request in place of the call's own second.
// A printer that takes only part of the request stalls the handle.
TEST(TimeLimits, StatusRequestToFullBufferIsBoundedAndDoesNotStall) {
    for (const cases::SilentRead &read : cases::kSilentReads) {
        if (read.fullBufferBoundMs == cases::kNoBound) continue;
        SCOPED_TRACE(read.what);
        for (int readLimit : {0, cases::kShortReadLimitMs}) {
            recording::Recording r;
            const int h = r->AddDevice();
            ASSERT_EQ(uniSetTimeLimits(h, cases::kWriteLimitMs, readLimit), 1);
            r->At(h).takesOnly = 0;
            EXPECT_EQ(read.call(h), read.silentResult) << readLimit;
            EXPECT_EQ(r->Now(), readLimit > 0 ? readLimit : read.fullBufferBoundMs) << readLimit;
            EXPECT_TRUE(r->Writes(h).empty());
            EXPECT_FALSE(velmora::transport::StateOf(h).stalled);
            EXPECT_EQ(r->EndlessWaits(), 0);
            for (const std::string &call : r->Calls()) EXPECT_NE(call.rfind("read ", 0), 0u) << call;
        }
        recording::Recording r;
        const int h = r->AddDevice();
        r->At(h).takesOnly = 1;
        read.call(h);
        EXPECT_TRUE(velmora::transport::StateOf(h).stalled);
    }
}
