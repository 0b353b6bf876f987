// Time limits through libvelmora.so on a pty, a FIFO and a loopback peer
// that stop reading: a limited write of a large block fails within its
// bound and leaves the handle stalled, the same write without a limit
// delivers every byte to a reader that comes late, and a printer that
// never answers holds no read past the handle's read limit.  Every wait is
// bounded (the limit plus a generous margin).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../cases/limits.h"
#include "posix_test_util.h"
#include "velmora.h"

using testutil::NowMs;

namespace {

// A printer the library holds open and whose far end the test holds.
class Printer {
public:
    virtual ~Printer() {
        if (handle >= 0) uniClose(handle);
        if (far >= 0) close(far);
    }
    int handle = -1;
    int far = -1;  // what the printer reads and answers on
    // Reads what arrives at the printer until `n` bytes came (at most 60 s).
    std::size_t TakeAll(std::size_t n) {
        std::size_t got = 0;
        const long long deadline = NowMs() + 60000;
        std::vector<char> buffer(1 << 20);
        while (got < n && NowMs() < deadline) {
            pollfd p = {far, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) continue;
            const ssize_t r = read(far, buffer.data(), buffer.size());
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        return got;
    }
    bool Answers() const { return answers_; }

protected:
    bool answers_ = true;  // whether the far end can send the library bytes
};

class PtyPrinter : public Printer {
public:
    PtyPrinter() {
        if (!pty_.ok()) return;
        handle = uniOpenComA(pty_.slave().c_str(), 115200);
        far = dup(pty_.master());
    }

private:
    testutil::Pty pty_;
};

class FifoPrinter : public Printer {
public:
    FifoPrinter() : reader_(dir_ / "lp0") {
        answers_ = false;
        if (!reader_.ok()) return;
        handle = uniOpenLpt((dir_ / "lp0").c_str());
        far = dup(reader_.fd());
    }

private:
    testutil::TempDir dir_;
    testutil::FifoReader reader_;
};

class NetPrinter : public Printer {
public:
    // `likeAPrinter`: the window and segment size of a network printer (a
    // small receive buffer, Ethernet's segments), whose window opens as it
    // reads; the loopback's own 64 KiB segments and large buffers open it
    // only every few reads of a slow reader.
    explicit NetPrinter(bool likeAPrinter = false) {
        testutil::Listener listener(1, likeAPrinter ? cases::kPrinterWindow : 0,
                                    likeAPrinter ? cases::kPrinterSegment : 0);
        if (!listener.ok()) return;
        uniInitNetSev();
        handle = uniConnectNetPortByIp("127.0.0.1", listener.port(), 0);
        if (handle >= 0) far = listener.Accept();
    }
};

struct Kind {
    const char *what;
    std::unique_ptr<Printer> (*make)();
};

const Kind kKinds[] = {
    {"pty", [] { return std::unique_ptr<Printer>(new PtyPrinter); }},
    {"FIFO", [] { return std::unique_ptr<Printer>(new FifoPrinter); }},
    {"loopback", [] { return std::unique_ptr<Printer>(new NetPrinter); }},
};

const std::vector<char> &Block() {
    static const std::vector<char> block(cases::kStallingBlock, 'v');
    return block;
}

}  // namespace

TEST(TimeLimits, LimitedWriteToPrinterThatStoppedReadingFailsAndStalls) {
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.what);
        std::unique_ptr<Printer> printer = kind.make();
        ASSERT_GE(printer->handle, 0);
        ASSERT_GE(printer->far, 0);
        ASSERT_EQ(uniSetTimeLimits(printer->handle, cases::kWriteLimitMs, 0), 1);
        const long long start = NowMs();
        EXPECT_EQ(uniWrite(printer->handle, Block().data(), cases::kStallingBlock), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_LT(NowMs() - start, cases::kWriteLimitMs + cases::kHangMarginMs);

        // Refused at once, without reaching the device: nothing more
        // arrives once what was stuck in the buffers is drained.
        EXPECT_EQ(uniWrite(printer->handle, "more", 4), VELMORA_ERR_NOT_CONNECTED);
        for (const cases::SilentRead &read : cases::kSilentReads)
            EXPECT_EQ(read.call(printer->handle), read.stalledResult) << read.what;
        EXPECT_EQ(uniSetTimeLimits(printer->handle, 0, 0), VELMORA_ERR_NOT_CONNECTED);
        const std::string drained = testutil::ReadFor(printer->far, cases::kStallingBlock, 2000);
        EXPECT_LT(drained.size(), static_cast<std::size_t>(cases::kStallingBlock));
        EXPECT_EQ(drained.find_first_not_of('v'), std::string::npos);  // no request, no "more"

        EXPECT_EQ(uniClose(printer->handle), 1);
        printer->handle = -1;
    }
}

// Without a limit the same write waits for the printer, however long it
// takes to start reading, and delivers every byte; so does a limited one
// whose printer keeps taking bytes.
TEST(TimeLimits, WriteToLateReaderDeliversEveryByte) {
    for (int limit : {0, cases::kWriteLimitMs}) {
        for (const Kind &kind : kKinds) {
            SCOPED_TRACE(std::string(kind.what) + " limit " + std::to_string(limit));
            std::unique_ptr<Printer> printer = kind.make();
            ASSERT_GE(printer->handle, 0);
            ASSERT_EQ(uniSetTimeLimits(printer->handle, limit, 0), 1);
            std::size_t taken = 0;
            std::thread reader([&] {
                if (limit == 0) usleep(500 * 1000);  // the printer starts reading late
                taken = printer->TakeAll(cases::kStallingBlock);
            });
            EXPECT_EQ(uniWrite(printer->handle, Block().data(), cases::kStallingBlock), 1);
            reader.join();
            EXPECT_EQ(taken, static_cast<std::size_t>(cases::kStallingBlock));
        }
    }
}

// A printer that never answers: every read returns within a read limit
// shorter than the call's own bound, with nothing; an answer later than
// the own bound is taken within a longer limit.
TEST(TimeLimits, SilentPrinterReadsReturnWithinTheReadLimit) {
    for (const Kind &kind : kKinds) {
        for (const cases::SilentRead &read : cases::kSilentReads) {
            SCOPED_TRACE(std::string(kind.what) + " " + read.what);
            std::unique_ptr<Printer> printer = kind.make();
            if (!printer->Answers()) continue;  // a FIFO is only written
            ASSERT_GE(printer->handle, 0);
            ASSERT_EQ(uniSetTimeLimits(printer->handle, 0, cases::kShortReadLimitMs), 1);
            const long long start = NowMs();
            EXPECT_EQ(read.call(printer->handle), read.silentResult);
            EXPECT_LT(NowMs() - start, cases::kShortReadLimitMs + 200 + cases::kHangMarginMs);
        }
        std::unique_ptr<Printer> printer = kind.make();
        if (!printer->Answers()) continue;
        SCOPED_TRACE(std::string(kind.what) + " late answer");
        ASSERT_EQ(uniSetTimeLimits(printer->handle, 0, cases::kLongReadLimitMs), 1);
        std::thread answer([&] {
            testutil::ReadFor(printer->far, 2, 3000);  // the request
            usleep(cases::kLateAnswerMs * 1000);
            const char status = 0x12;
            EXPECT_EQ(write(printer->far, &status, 1), 1);
        });
        unsigned char status = 0;
        EXPECT_EQ(ReadPrintState(printer->handle, &status), 1);
        answer.join();
        EXPECT_EQ(status, 0x12);
    }
}

// A printer that stopped reading: for each limit of the shared table the
// write fails within the limit plus the slack, never before the limit.
TEST(TimeLimits, StoppedPrinterFailsWithinTheLimitPlusSlack) {
    Block();  // made before the clock starts
    const Kind kinds[] = {kKinds[0], kKinds[1], kKinds[2], {"network printer", [] {
                                                                return std::unique_ptr<Printer>(new NetPrinter(true));
                                                            }}};
    for (const Kind &kind : kinds) {
        for (int limit : cases::kStallLimitsMs) {
            SCOPED_TRACE(std::string(kind.what) + " limit " + std::to_string(limit));
            long long fastest = LLONG_MAX;
            for (int attempt = 0; attempt < cases::kStallAttempts && fastest > limit + cases::kStallSlackMs;
                 ++attempt) {
                std::unique_ptr<Printer> printer = kind.make();
                ASSERT_GE(printer->handle, 0);
                ASSERT_EQ(uniSetTimeLimits(printer->handle, limit, 0), 1);
                const long long start = NowMs();
                EXPECT_EQ(uniWrite(printer->handle, Block().data(), cases::kStallingBlock), VELMORA_ERR_NOT_CONNECTED);
                const long long took = NowMs() - start;
                std::printf("stalled write, %s, limit %d ms: failed after %lld ms\n", kind.what, limit, took);
                EXPECT_GE(took, limit);
                fastest = std::min(fastest, took);
            }
            EXPECT_LE(fastest, limit + cases::kStallSlackMs);
        }
    }
}

// A printer that takes kSteadyPiece bytes every kSteadyPauseMs: a write of
// kSteadyBlock under kSteadyLimitMs completes, and every byte arrives.
// (A network printer.)
TEST(TimeLimits, SlowButSteadyPrinterIsNeverTakenForStopped) {
    for (const Kind &kind : {Kind{"network printer", [] { return std::unique_ptr<Printer>(new NetPrinter(true)); }}}) {
        SCOPED_TRACE(kind.what);
        std::unique_ptr<Printer> printer = kind.make();
        ASSERT_GE(printer->handle, 0);
        ASSERT_EQ(uniSetTimeLimits(printer->handle, cases::kSteadyLimitMs, 0), 1);
        std::atomic<bool> written{false};
        std::size_t taken = 0;
        std::thread reader([&] {
            std::vector<char> piece(cases::kSteadyPiece);
            // Slowly while the write lasts (at most 10 minutes), then the rest at once.
            for (int i = 0; i < 600000 / cases::kSteadyPauseMs && !written; ++i) {
                usleep(cases::kSteadyPauseMs * 1000);
                std::size_t got = 0;
                while (got < piece.size()) {
                    pollfd p = {printer->far, POLLIN, 0};
                    if (poll(&p, 1, 1000) <= 0) break;
                    const ssize_t n = read(printer->far, piece.data(), piece.size() - got);
                    if (n <= 0) break;
                    got += static_cast<std::size_t>(n);
                }
                taken += got;
            }
            taken += printer->TakeAll(cases::kSteadyBlock - taken);
        });
        const long long start = NowMs();
        EXPECT_EQ(uniWrite(printer->handle, Block().data(), cases::kSteadyBlock), 1);
        std::printf("steady printer, %s: %d bytes written in %lld ms\n", kind.what, cases::kSteadyBlock,
                    NowMs() - start);
        written = true;
        reader.join();
        EXPECT_EQ(taken, static_cast<std::size_t>(cases::kSteadyBlock));
    }
}

// A printer that stopped reading, its output buffer full, on a handle
// without limits: each status call gives up on its request within its
// bound, reports no answer, and leaves the handle usable (a limit can
// still be set on it; a stalled handle would refuse).  The buffer is
// filled through the descriptor itself, as earlier writes would have.
TEST(TimeLimits, StatusCallOnFullBufferReturnsWithinItsBound) {
    for (const Kind &kind : kKinds) {
        for (const cases::SilentRead &read : cases::kSilentReads) {
            if (read.fullBufferBoundMs == cases::kNoBound) continue;
            SCOPED_TRACE(std::string(kind.what) + " " + read.what);
            std::unique_ptr<Printer> printer = kind.make();
            ASSERT_GE(printer->handle, 0);
            ASSERT_TRUE(testutil::FillOutput(printer->handle));
            const long long start = NowMs();
            EXPECT_EQ(read.call(printer->handle), read.silentResult);
            const long long took = NowMs() - start;
            std::printf("full buffer, %s, %s: returned after %lld ms\n", kind.what, read.what, took);
            EXPECT_LE(took, read.fullBufferBoundMs + cases::kStatusSlackMs);
            EXPECT_EQ(uniSetTimeLimits(printer->handle, 0, 0), 1);
        }
    }
}

// The argument table through the library, and a closed descriptor.
TEST(TimeLimits, ArgumentsThroughTheLibrary) {
    FifoPrinter printer;
    ASSERT_GE(printer.handle, 0);
    for (const cases::LimitArguments &a : cases::kLimitArguments) {
        SCOPED_TRACE(a.what);
        EXPECT_EQ(uniSetTimeLimits(printer.handle, a.writeMs, a.readMs), a.onOpenHandle);
        EXPECT_EQ(uniSetTimeLimits(-1, a.writeMs, a.readMs), cases::OnNegativeHandle(a));
    }
    const int closed = printer.handle;
    EXPECT_EQ(uniClose(closed), 1);
    printer.handle = -1;
    EXPECT_EQ(uniSetTimeLimits(closed, 0, 0), VELMORA_ERR_NOT_CONNECTED);
    for (const int value : cases::kNoDeviceValues) EXPECT_EQ(uniSetTimeLimits(value, 100, 100), -1) << value;
}
