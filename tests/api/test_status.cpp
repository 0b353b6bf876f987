// ReadPrintState natively: stale input thrown away, the request, the pause
// for the printer, then a read bounded in time; what the caller's byte
// holds afterwards.  The recording transport's clock stands in for time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cases/receipt.h"
#include "export_checks.h"

using cases::B;
using cases::Bytes;

namespace {

std::vector<std::string> Sequence(int h) {
    const std::string p = std::to_string(h);
    return {"discard " + p, "write " + p + " 2", "pause 200", "read " + p + " 1 1000"};
}

}  // namespace

// The printer answers after various delays: within the pause and the
// read's second, or too late, or never.
TEST(Status, AnswersInTimeAndTooLate) {
    const struct {
        const char *what;
        int delayMs;
        int result;
        unsigned char status;
        long long elapsedMs;
    } cases[] = {
        {"at once", 0, 1, 0x12, 200},
        {"during the pause", 150, 1, 0x12, 200},
        {"during the read", 700, 1, 0x12, 700},
        {"at the last moment", 1200, 1, 0x12, 1200},
        {"too late", 1201, 0, 0xEE, 1200},
        {"never", recording::Transport::kNever, 0, 0xEE, 1200},
    };
    for (const auto &c : cases) {
        recording::Recording r;
        const int h = r->AddDevice();
        r->Reply(h, B({0x12}), c.delayMs);
        unsigned char status = 0xEE;
        EXPECT_EQ(ReadPrintState(h, &status), c.result) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(r->Now(), c.elapsedMs) << c.what;
        EXPECT_EQ(r->Calls(), Sequence(h)) << c.what;
        EXPECT_EQ(r->Writes(h), std::vector<Bytes>{cases::kStatusRequest}) << c.what;
    }
}

// An answer that comes after its request gave up, an extra byte after an
// answer, or input nobody asked for is waiting when the next request goes
// out: it is thrown away, and the call reports the answer to its own
// request.
TEST(Status, StaleInputIsNotTakenForTheAnswer) {
    const struct {
        const char *what;
        Bytes firstAnswer;
        int firstDelayMs;
        int firstResult;
        unsigned char firstStatus;
    } cases[] = {
        {"late answer", B({0x11}), 1500, 0, 0xEE},
        {"extra answer", B({0x11, 0x33, 0x44}), 0, 1, 0x11},
    };
    for (const auto &c : cases) {
        recording::Recording r;
        const int h = r->AddDevice();
        r->Reply(h, c.firstAnswer, c.firstDelayMs);
        unsigned char status = 0xEE;
        EXPECT_EQ(ReadPrintState(h, &status), c.firstResult) << c.what;
        EXPECT_EQ(status, c.firstStatus) << c.what;
        r->Advance(1000);  // whatever was on its way has arrived
        r->Reply(h, B({0x22}), 10);
        EXPECT_EQ(ReadPrintState(h, &status), 1) << c.what;
        EXPECT_EQ(status, 0x22) << c.what;
    }
    recording::Recording r;
    const int h = r->AddDevice();
    r->Deliver(h, B({0x55, 0x66}));
    r->Reply(h, B({0x22}));
    unsigned char status = 0xEE;
    EXPECT_EQ(ReadPrintState(h, &status), 1);
    EXPECT_EQ(status, 0x22);
}

// Without a status byte nothing happens at all; with a negative handle
// nothing reaches a device, but the pause is kept.
TEST(Status, NoStatusByteOrNoPrinter) {
    recording::Recording r;
    const int h = r->AddDevice();
    EXPECT_EQ(ReadPrintState(h, nullptr), 0);
    EXPECT_TRUE(r->Calls().empty());
    unsigned char status = 0xEE;
    EXPECT_EQ(ReadPrintState(-1, &status), 0);
    EXPECT_EQ(r->Calls(), std::vector<std::string>{"pause 200"});
    EXPECT_EQ(status, 0xEE);
}

TEST(Status, FailedReadGivesZero) {
    recording::Recording r;
    const int h = r->AddDevice();
    r->Reply(h, B({0x12}));
    r->At(h).failReads = true;
    unsigned char status = 0xEE;
    EXPECT_EQ(ReadPrintState(h, &status), 0);
    EXPECT_EQ(status, 0xEE);
    EXPECT_EQ(r->EndlessWaits(), 0);
}
