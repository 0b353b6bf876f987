// Time limits through the real DLL: a loopback peer that accepts and never
// reads makes a limited write of a large block fail within its bound and
// leaves the handle stalled; without a limit the same write reaches a peer
// that reads late, every byte; a peer that never answers holds no read past
// the handle's read limit.  A COM port whose far end stops reading (the
// rig's COMx5) stalls a limited write the same way.  Every wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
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

namespace {

#if !defined(TCP_MAXSEG)
constexpr int TCP_MAXSEG = 4;  // the largest segment a TCP socket takes (Windows' value)
#endif

// A network printer as one is (kPrinterWindow, Ethernet's segments): its
// window opens as it reads.  The listener's options pass to the connection
// the library makes.
struct PrinterLikeNet {
    PrinterLikeNet() {
        const int window = cases::kPrinterWindow, segment = cases::kPrinterSegment;
        uniInitNetSev();
        SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&window), sizeof window);
        setsockopt(listener, IPPROTO_TCP, TCP_MAXSEG, reinterpret_cast<const char *>(&segment), sizeof segment);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) == 0) {
            handle = uniConnectNetPortByIp("127.0.0.1", ntohs(a.sin_port), 0);
            if (handle >= 0) remote = accept(listener, nullptr, nullptr);
        }
        closesocket(listener);
    }
    ~PrinterLikeNet() {
        if (handle >= 0) uniClose(handle);
        if (remote != INVALID_SOCKET) closesocket(remote);
    }
    int handle = -1;
    SOCKET remote = INVALID_SOCKET;
};

// A handle on a printer that stopped reading, and how to make one.
struct StoppedPrinter {
    const char *what;
    // Opens a handle (its printer's buffers may already be full); the peer,
    // if any, lives in `keep`.
    int (*open)(std::shared_ptr<void> &keep);
};

const StoppedPrinter kStoppedPrinters[] = {
    {"network printer",
     [](std::shared_ptr<void> &keep) {
         auto printer = std::make_shared<PrinterLikeNet>();
         keep = printer;
         return printer->handle;
     }},
    {"COM port", [](std::shared_ptr<void> &) { return uniOpenComA(rig::StalledComName().c_str(), 9600); }},
};

}  // namespace

// A printer that stopped reading: for each limit of the shared table the
// write fails within the limit plus the slack of its start, never before
// the limit.
TEST(TimeLimits, StoppedPrinterFailsWithinTheLimitPlusSlack) {
    const auto block = Block();
    for (const StoppedPrinter &kind : kStoppedPrinters) {
        for (int limit : cases::kStallLimitsMs) {
            SCOPED_TRACE(std::string(kind.what) + " limit " + std::to_string(limit));
            long long fastest = LLONG_MAX;
            for (int attempt = 0; attempt < cases::kStallAttempts && fastest > limit + cases::kStallSlackMs;
                 ++attempt) {
                std::shared_ptr<void> keep;
                const int h = kind.open(keep);
                ASSERT_GE(h, 0);
                ASSERT_EQ(uniSetTimeLimits(h, limit, 0), 1);
                const long long start = NowMs();
                const std::optional<int> result = rig::Within(limit + cases::kHangMarginMs, [h, block] {
                    return uniWrite(h, block->data(), cases::kStallingBlock);
                });
                const long long took = NowMs() - start;
                ASSERT_TRUE(result.has_value()) << "the limited write hung";
                std::printf("stalled write, %s, limit %d ms: failed after %lld ms\n", kind.what, limit, took);
                EXPECT_EQ(*result, VELMORA_ERR_NOT_CONNECTED);
                EXPECT_GE(took, limit);
                EXPECT_EQ(uniClose(h), 1);
                fastest = std::min(fastest, took);
            }
            EXPECT_LE(fastest, limit + cases::kStallSlackMs);
        }
    }
}

// A network printer that takes kSteadyPiece bytes every kSteadyPauseMs: a
// write of kSteadyBlock under kSteadyLimitMs completes with every byte.
TEST(TimeLimits, SlowButSteadyPrinterIsNeverTakenForStopped) {
    PrinterLikeNet printer;
    ASSERT_GE(printer.handle, 0);
    ASSERT_NE(printer.remote, INVALID_SOCKET);
    ASSERT_EQ(uniSetTimeLimits(printer.handle, cases::kSteadyLimitMs, 0), 1);
    std::atomic<bool> written{false};
    std::size_t taken = 0;
    const SOCKET remote = printer.remote;
    std::thread reader([&] {
        const DWORD wait = 1000;
        setsockopt(remote, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&wait), sizeof wait);
        std::vector<char> piece(cases::kSteadyPiece);
        for (int i = 0; i < 600000 / cases::kSteadyPauseMs && taken < cases::kSteadyBlock; ++i) {
            if (!written) Sleep(cases::kSteadyPauseMs);  // slowly while the write lasts, then at once
            std::size_t got = 0;
            while (got < piece.size() && taken + got < cases::kSteadyBlock) {
                const int n = recv(remote, piece.data(), static_cast<int>(piece.size() - got), 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            taken += got;
            if (got == 0 && written) break;
        }
    });
    const std::vector<char> block(cases::kSteadyBlock, 's');
    const long long start = NowMs();
    EXPECT_EQ(uniWrite(printer.handle, block.data(), cases::kSteadyBlock), 1);
    std::printf("steady printer: %d bytes written in %lld ms\n", cases::kSteadyBlock, NowMs() - start);
    written = true;
    reader.join();
    EXPECT_EQ(taken, static_cast<std::size_t>(cases::kSteadyBlock));
}

namespace {

// A status call on a handle without limits whose printer's buffer is full:
// it returns no answer within its bound, and the handle is not stalled (a
// limit can still be set on it).
void ExpectStatusCallBounded(int h, const cases::SilentRead &read, const char *printer) {
    const auto call = read.call;
    const long long start = NowMs();
    const std::optional<int> result =
        rig::Within(read.fullBufferBoundMs + cases::kHangMarginMs, [h, call] { return call(h); });
    const long long took = NowMs() - start;
    ASSERT_TRUE(result.has_value()) << "the status call hung";
    std::printf("full buffer, %s, %s: returned after %lld ms\n", printer, read.what, took);
    EXPECT_EQ(*result, read.silentResult);
    EXPECT_LE(took, read.fullBufferBoundMs + cases::kStatusSlackMs);
    EXPECT_EQ(uniSetTimeLimits(h, 0, 0), 1);
}

}  // namespace

// A printer that stopped reading, its output buffer full, on a handle
// without limits: each status call gives up on its request within its
// bound, reports no answer, and leaves the handle usable (a stalled one
// would refuse a limit).  The COM port's far end never reads, so earlier
// tests (or a limited write on a handle of its own here) filled it.
TEST(TimeLimits, StatusCallOnFullBufferReturnsWithinItsBound) {
    const std::string name = rig::StalledComName();
    {
        const int filler = uniOpenComA(name.c_str(), 9600);  // Wine shares a COM port between handles
        ASSERT_GE(filler, 0);
        ASSERT_EQ(uniSetTimeLimits(filler, cases::kWriteLimitMs, 0), 1);
        const auto block = Block();
        EXPECT_EQ(uniWrite(filler, block->data(), cases::kStallingBlock), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(uniClose(filler), 1);
    }
    for (const cases::SilentRead &read : cases::kSilentReads) {
        if (read.fullBufferBoundMs == cases::kNoBound) continue;
        SCOPED_TRACE(read.what);
        const int h = uniOpenComA(name.c_str(), 9600);
        ASSERT_GE(h, 0);
        ExpectStatusCallBounded(h, read, "COM port");
        if (HasFatalFailure()) return;
        EXPECT_EQ(uniClose(h), 1);
    }
}

// The same on a network printer whose buffers another thread's write
// (without a limit) has filled and still waits on.
TEST(TimeLimits, StatusCallBesideABlockedWriteReturnsWithinItsBound) {
    for (const cases::SilentRead &read : cases::kSilentReads) {
        if (read.fullBufferBoundMs == cases::kNoBound) continue;
        SCOPED_TRACE(read.what);
        auto printer = std::make_shared<rig::NetPrinter>();
        ASSERT_GE(printer->handle, 0);
        const int h = printer->handle;
        const auto block = Block();
        rig::Running<std::function<int()>> blocked(
            std::function<int()>([h, block] { return uniWrite(h, block->data(), cases::kStallingBlock); }));
        Sleep(500);  // its buffers are full by then
        ASSERT_FALSE(blocked.Wait(0).has_value());
        ExpectStatusCallBounded(h, read, "network printer");
        if (HasFatalFailure()) return;
        printer->peer.Reset();  // the blocked write fails now
        EXPECT_TRUE(blocked.Wait(cases::kHangMarginMs).has_value());
    }
}
