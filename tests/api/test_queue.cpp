// The print-queue exports natively: which names reach the transport, the
// results uniOpenPrinterQueue and uniEndPrintJob hand on, and the command
// exports writing into a queue handle's jobs.
#include <gtest/gtest.h>

#include <vector>

#include "../cases/queue.h"
#include "export_checks.h"

using cases::Bytes;
using recording::Open;

TEST(Queue, NamesAreRefusedOrReachTheTransportUnchanged) {
    for (const cases::QueueName &c : cases::QueueNames()) {
        recording::Recording r;
        const int h = uniOpenPrinterQueue(c.Pointer());
        if (c.refused) {
            EXPECT_EQ(h, VELMORA_ERR_ARGUMENT) << c.what;
            EXPECT_TRUE(r->Calls().empty()) << c.what;
            continue;
        }
        ASSERT_GE(h, 0) << c.what;
        ASSERT_EQ(r->Opens().size(), 1u) << c.what;
        EXPECT_EQ(r->Opens()[0].kind, Open::Kind::Queue) << c.what;
        EXPECT_EQ(r->Opens()[0].name, c.name) << c.what;
    }
}

// Unknown, offline or unreachable queues are the transport's to find:
// whatever it answers comes back, and nothing stays open.
TEST(Queue, RefusedOpenIsHandedOnWithNothingOpen) {
    for (int code : {VELMORA_ERR_NOT_CONNECTED, VELMORA_ERR_NO_MEMORY}) {
        recording::Recording r;
        r->RefuseOpen("Kitchen", code);
        EXPECT_EQ(uniOpenPrinterQueue("Kitchen"), code);
        EXPECT_EQ(r->OpenDevices(), 0);
    }
}

// Several jobs through one handle: each command's bytes go into the job in
// progress, uniEndPrintJob ends it (0 when none is in progress), uniClose
// ends the last.
TEST(Queue, JobsThroughOneHandle) {
    recording::Recording r;
    const int h = uniOpenPrinterQueue("Kitchen");
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniEndPrintJob(h), 0);  // nothing written yet
    const auto &jobs = cases::QueueJobs();
    std::vector<Bytes> expected;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        for (const cases::QueueCall &c : jobs[j]) EXPECT_EQ(c.call(h), c.result) << c.what;
        expected.push_back(cases::JobBytes(jobs[j]));
        if (j + 1 < jobs.size()) {
            EXPECT_EQ(uniEndPrintJob(h), 1) << "job " << j + 1;
            EXPECT_EQ(uniEndPrintJob(h), 0) << "job " << j + 1 << " ended twice";
        }
    }
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(r->At(h).jobs, expected);
    EXPECT_EQ(r->EndlessWaits(), 0);
    EXPECT_EQ(uniEndPrintJob(h), VELMORA_ERR_NOT_CONNECTED);  // closed
}

// A refused argument sends nothing, so it starts no job; a failed write
// leaves no job behind, and the next write starts a new one.
TEST(Queue, FailuresLeaveNoJobHalfOpen) {
    recording::Recording r;
    const int h = uniOpenPrinterQueue("Kitchen");
    ASSERT_GE(h, 0);
    EXPECT_EQ(CutPaper(h, 0, 256), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniWrite(h, nullptr, 0), 1);  // nothing to print: no job
    EXPECT_EQ(uniEndPrintJob(h), 0);
    EXPECT_EQ(PrintWithLF(h), 1);
    r->At(h).failWrites = true;
    EXPECT_EQ(CutPaper(h, 0, 0), VELMORA_ERR_NOT_CONNECTED);
    r->At(h).failWrites = false;
    EXPECT_EQ(uniEndPrintJob(h), 0);  // the failed job is gone
    EXPECT_EQ(PrintWithCR(h), 1);
    r->At(h).refuseEndJob = true;
    EXPECT_EQ(uniEndPrintJob(h), VELMORA_ERR_NOT_CONNECTED);
    r->At(h).refuseEndJob = false;
    EXPECT_EQ(MovetoHT(h), 1);
    EXPECT_EQ(uniEndPrintJob(h), 1);
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(r->At(h).jobs, std::vector<Bytes>{cases::B({0x09})});
}

// uniEndPrintJob on what is no queue handle: a negative value touches
// nothing; a port's handle is refused and stays as it was.
TEST(Queue, EndJobOnOtherHandles) {
    recording::Recording r;
    EXPECT_EQ(uniEndPrintJob(-1), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_TRUE(r->Calls().empty());
    const int lpt = uniOpenLpt("LPT1");
    ASSERT_GE(lpt, 0);
    EXPECT_EQ(uniEndPrintJob(lpt), VELMORA_ERR_ARGUMENT);
    EXPECT_TRUE(r->IsOpen(lpt));
    EXPECT_EQ(PrintWithLF(lpt), 1);
}
