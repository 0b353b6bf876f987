// Time limits through the real DLL: a loopback peer that accepts and never
// reads makes a limited write of a large block fail within its bound and
// leaves the handle stalled; without a limit the same write reaches a peer
// that reads late, every byte; a peer that never answers holds no read past
// the handle's read limit.  A COM port whose far end stops reading (the
// rig's COMx5) stalls a limited write the same way.  Every wait is bounded.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "../cases/limits.h"
#include "rig.h"

namespace {

long long NowMs() { return static_cast<long long>(GetTickCount64()); }

std::shared_ptr<const std::vector<char>> Block() {
    static const auto block = std::make_shared<const std::vector<char>>(cases::kStallingBlock, 'v');
    return block;
}

// Writes `size` bytes under the handle's write limit to a printer that
// takes nothing more: the write fails by its limit (never hangs), and the
// handle then refuses the next write at once.
void ExpectWriteStalls(int h, const char *data, int size) {
    const long long start = NowMs();
    const std::optional<int> result =
        rig::Within(cases::kWriteLimitMs + cases::kHangMarginMs, [h, data, size] { return uniWrite(h, data, size); });
    ASSERT_TRUE(result.has_value()) << "the limited write hung";
    EXPECT_EQ(*result, VELMORA_ERR_NOT_CONNECTED);
    EXPECT_LT(NowMs() - start, cases::kWriteLimitMs + cases::kHangMarginMs);
    EXPECT_EQ(uniWrite(h, "more", 4), VELMORA_ERR_NOT_CONNECTED);
}

}  // namespace

TEST(TimeLimits, Arguments) {
    rig::NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    for (const cases::LimitArguments &a : cases::kLimitArguments) {
        SCOPED_TRACE(a.what);
        EXPECT_EQ(uniSetTimeLimits(printer.handle, a.writeMs, a.readMs), a.onOpenHandle);
        EXPECT_EQ(uniSetTimeLimits(-1, a.writeMs, a.readMs), cases::OnNegativeHandle(a));
        EXPECT_EQ(uniSetTimeLimits(INT_MIN, a.writeMs, a.readMs), cases::OnNegativeHandle(a));
    }
    const int closed = printer.handle;
    EXPECT_EQ(uniClose(closed), 1);
    printer.handle = -1;
    EXPECT_EQ(uniSetTimeLimits(closed, 0, 0), VELMORA_ERR_NOT_CONNECTED);
    for (const int value : cases::kNoDeviceValues) EXPECT_EQ(uniSetTimeLimits(value, 100, 100), -1) << value;
    // A handle of this process that is no device (an event) is none either.
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(uniSetTimeLimits(static_cast<int>(reinterpret_cast<std::intptr_t>(event)), 100, 100), -1);
    CloseHandle(event);
}

TEST(TimeLimits, LimitedWriteToPeerThatNeverReadsFailsAndStalls) {
    rig::NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    const int h = printer.handle;
    ASSERT_EQ(uniSetTimeLimits(h, cases::kWriteLimitMs, 0), 1);
    const auto block = Block();
    ExpectWriteStalls(h, block->data(), static_cast<int>(block->size()));
    if (HasFatalFailure()) return;

    // Refused at once without reaching the peer: what arrives is only part
    // of the block.
    for (const cases::SilentRead &read : cases::kSilentReads) EXPECT_EQ(read.call(h), read.stalledResult) << read.what;
    EXPECT_EQ(uniSetTimeLimits(h, 0, 0), VELMORA_ERR_NOT_CONNECTED);
    const rig::Bytes arrived = printer.peer.Receive(cases::kStallingBlock, 2000);
    EXPECT_LT(arrived.size(), static_cast<std::size_t>(cases::kStallingBlock));
    EXPECT_EQ(std::count(arrived.begin(), arrived.end(), 'v'), static_cast<long>(arrived.size()));

    EXPECT_EQ(uniClose(h), 1);
    printer.handle = -1;
}

// The same on a serial port whose far end stopped reading (a pty nobody
// reads: its buffer fills, then the port takes nothing more).
TEST(TimeLimits, LimitedWriteToSerialPortThatStoppedReadingFailsAndStalls) {
    const std::string name = rig::StalledComName();
    const int h = uniOpenComA(name.c_str(), 9600);
    ASSERT_GE(h, 0) << name;
    ASSERT_EQ(uniSetTimeLimits(h, cases::kWriteLimitMs, 0), 1);
    const auto block = Block();
    ExpectWriteStalls(h, block->data(), static_cast<int>(block->size()));
    if (HasFatalFailure()) return;
    EXPECT_EQ(uniClose(h), 1);

    // The port itself is free again, and a new handle carries no stall:
    // its limit is taken, and its write fails by the limit once more.
    const int again = uniOpenComA(name.c_str(), 9600);
    ASSERT_GE(again, 0);
    EXPECT_EQ(uniSetTimeLimits(again, cases::kWriteLimitMs, 0), 1);
    ExpectWriteStalls(again, "x", 1);
    if (HasFatalFailure()) return;
    EXPECT_EQ(uniClose(again), 1);
}

TEST(TimeLimits, WriteWithoutLimitReachesPeerThatReadsLate) {
    rig::NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    const int h = printer.handle;
    const auto block = Block();
    std::size_t taken = 0;
    std::thread reader([&] {
        Sleep(500);
        taken = printer.peer.Receive(cases::kStallingBlock, 20000).size();
    });
    EXPECT_EQ(uniWrite(h, block->data(), static_cast<int>(block->size())), 1);
    reader.join();
    EXPECT_EQ(taken, static_cast<std::size_t>(cases::kStallingBlock));
}

// A peer that never answers: every read returns within a read limit
// shorter than the call's own bound, with nothing.
TEST(TimeLimits, SilentPeerReadsReturnWithinTheReadLimit) {
    for (const cases::SilentRead &read : cases::kSilentReads) {
        SCOPED_TRACE(read.what);
        rig::NetPrinter printer;
        ASSERT_GE(printer.handle, 0);
        const int h = printer.handle;
        ASSERT_EQ(uniSetTimeLimits(h, 0, cases::kShortReadLimitMs), 1);
        const long long start = NowMs();
        const auto call = read.call;
        const std::optional<int> result =
            rig::Within(cases::kShortReadLimitMs + 200 + cases::kHangMarginMs, [h, call] { return call(h); });
        ASSERT_TRUE(result.has_value()) << "the read hung";
        EXPECT_EQ(*result, read.silentResult);
        EXPECT_LT(NowMs() - start, cases::kShortReadLimitMs + 200 + cases::kHangMarginMs);
    }
}

// An answer later than the status calls' own second is taken within a
// longer read limit.
TEST(TimeLimits, LateAnswerWithinLongReadLimitIsTaken) {
    rig::NetPrinter printer;
    ASSERT_GE(printer.handle, 0);
    ASSERT_EQ(uniSetTimeLimits(printer.handle, 0, cases::kLongReadLimitMs), 1);
    std::thread answer([&] {
        printer.peer.Receive(3, 3000);  // the request
        Sleep(cases::kLateAnswerMs);
        printer.peer.Send(cases::B({0x12}));
    });
    unsigned char status = 0;
    unsigned flags = 0;
    EXPECT_EQ(uniReadRealTimeStatus(printer.handle, 1, &status, &flags), 1);
    answer.join();
    EXPECT_EQ(status, 0x12);
}
