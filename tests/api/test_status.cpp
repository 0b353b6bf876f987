// ReadPrintState natively: stale input thrown away, the request, the pause
// for the printer, then a read bounded in time; what the caller's byte
// holds afterwards.  The recording transport's clock stands in for time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cases/receipt.h"
#include "../cases/status.h"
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
        {"at once", 0, 1, 0x12, 200},           {"during the pause", 150, 1, 0x12, 200},
        {"during the read", 700, 1, 0x12, 700}, {"at the last moment", 1200, 1, 0x12, 1200},
        {"too late", 1201, 0, 0xEE, 1200},      {"never", recording::Transport::kNever, 0, 0xEE, 1200},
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

// The real-time and label status requests: stale input thrown away, the
// request in one write, one read bounded by a second, no pause; each
// answer of the shared table decoded.
TEST(RealTimeStatus, EveryAnswerDecoded) {
    for (const cases::StatusAnswer &a : cases::kStatusAnswers) {
        recording::Recording r;
        const int h = r->AddDevice();
        r->Reply(h, B({a.answer}));
        unsigned char status = 0xEE;
        unsigned flags = 0xDEADBEEF;
        EXPECT_EQ(cases::AskStatus(h, a, &status, &flags), a.result) << a.what;
        EXPECT_EQ(status, a.result == 1 ? a.answer : 0xEE) << a.what;
        EXPECT_EQ(flags, a.result == 1 ? a.flags : 0xDEADBEEF) << a.what;
        EXPECT_EQ(r->Writes(h), std::vector<Bytes>{cases::StatusRequestBytes(a.request)}) << a.what;
        const std::string p = std::to_string(h);
        EXPECT_EQ(r->Calls(), (std::vector<std::string>{"discard " + p, "write " + p + " 3", "read " + p + " 1 1000"}))
            << a.what;
        // Flags are optional.
        r->Reply(h, B({a.answer}));
        EXPECT_EQ(cases::AskStatus(h, a, &status, nullptr), a.result) << a.what;
    }
}

// Silent printers, late answers and answers in time; stale input.
TEST(RealTimeStatus, BoundedWaitAndStaleInput) {
    for (int request : {1, cases::kTsplQuery}) {
        const cases::StatusAnswer a{"", request, 0x12, 1, 0};
        for (int delay : {0, 1000, 1001, recording::Transport::kNever}) {
            recording::Recording r;
            const int h = r->AddDevice();
            r->Reply(h, B({0x12}), delay);
            unsigned char status = 0xEE;
            const bool inTime = delay >= 0 && delay <= 1000;
            EXPECT_EQ(cases::AskStatus(h, a, &status, nullptr), inTime ? 1 : 0) << request << " " << delay;
            EXPECT_EQ(r->Now(), inTime ? delay : 1000) << request << " " << delay;
            EXPECT_EQ(status, inTime ? 0x12 : 0xEE);
        }
        recording::Recording r;
        const int h = r->AddDevice();
        r->Deliver(h, B({0x7E, 0x7E}));
        r->Reply(h, B({0x12}), 5);
        unsigned char status = 0xEE;
        unsigned flags = 99;
        EXPECT_EQ(cases::AskStatus(h, a, &status, &flags), 1) << request;
        EXPECT_EQ(status, 0x12) << request;
        // 12: nothing to report for a receipt printer; jam and pause for a label printer.
        EXPECT_EQ(flags, request == 1 ? 0u : VELMORA_STATUS_PAPER_JAM | VELMORA_STATUS_PAUSED) << request;
    }
}

// Refused arguments send nothing, on any handle; failures of the device
// come back as the transport's code, and the caller's bytes stay as they were.
TEST(RealTimeStatus, RefusalsAndFailures) {
    for (const cases::StatusRefusal &c : cases::kStatusRefusals) {
        for (int handleKind = 0; handleKind < 2; ++handleKind) {
            recording::Recording r;
            const int h = handleKind == 0 ? r->AddDevice() : -1;
            unsigned char status = 0xEE;
            EXPECT_EQ(cases::AskRefused(h, c, &status, nullptr), VELMORA_ERR_ARGUMENT) << c.what;
            EXPECT_TRUE(r->Calls().empty()) << c.what;
            EXPECT_EQ(status, 0xEE) << c.what;
        }
    }
    recording::Recording r;
    EXPECT_EQ(TSPL_ReadStatus(r->AddDevice(), nullptr, nullptr), VELMORA_ERR_ARGUMENT);
    EXPECT_TRUE(r->Calls().empty());
    for (int request : {1, cases::kTsplQuery}) {
        const cases::StatusAnswer a{"", request, 0x12, 1, 0};
        recording::Recording r2;
        unsigned char status = 0xEE;
        unsigned flags = 7;
        // No printer: nothing reaches a device, and nothing is waited for.
        EXPECT_EQ(cases::AskStatus(-1, a, &status, &flags), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(r2->Now(), 0);
        const int h = r2->AddDevice();
        r2->At(h).failWrites = true;
        EXPECT_EQ(cases::AskStatus(h, a, &status, &flags), VELMORA_ERR_NOT_CONNECTED);
        r2->At(h).failWrites = false;
        r2->At(h).failReads = true;
        r2->Reply(h, B({0x12}));
        EXPECT_EQ(cases::AskStatus(h, a, &status, &flags), VELMORA_ERR_NOT_CONNECTED);
        EXPECT_EQ(status, 0xEE);
        EXPECT_EQ(flags, 7u);
    }
}
