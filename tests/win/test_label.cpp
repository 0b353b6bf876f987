// The label (TSPL) exports through the real DLL: the bytes that reach a
// mapped LPT port or a loopback network printer (the cases of tests/cases,
// shared with the native tests), the arguments refused before the handle is
// looked at, and long parameters sent whole.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../cases/label.h"
#include "../core/command_cases.h"
#include "rig.h"

using rig::B;
using rig::Bytes;
using rig::OnLpt;
using rig::Sent;

namespace {

void ExpectSent(const std::vector<cases::Command> &table) {
    for (const cases::Command &c : table) {
        Sent s = OnLpt(c.call);
        EXPECT_EQ(s.result, 1) << c.what;
        EXPECT_EQ(s.bytes, c.sent) << c.what;
    }
}

}  // namespace

TEST(Label, SetupCommandsReachThePort) { ExpectSent(cases::LabelSetup()); }

TEST(Label, DrawingCommandsReachThePort) { ExpectSent(cases::LabelDrawing()); }

TEST(Label, BitmapAndFileCommandsReachThePort) { ExpectSent(cases::LabelFiles()); }

TEST(Label, RefusedArgumentsComeBeforeTheHandleAndSendNothing) {
    for (const cases::Command &c : cases::LabelRefused()) {
        EXPECT_EQ(c.call(-1), c.refusal) << c.what;
        Sent s = OnLpt(c.call);
        EXPECT_EQ(s.result, c.refusal) << c.what;
        EXPECT_TRUE(s.bytes.empty()) << c.what;
    }
}

TEST(Label, ValidArgumentsOnANegativeHandleGiveMinusOne) {
    for (const auto *table : {&cases::LabelSetup(), &cases::LabelDrawing(), &cases::LabelFiles()})
        for (const cases::Command &c : *table) EXPECT_EQ(c.call(-1), VELMORA_ERR_NOT_CONNECTED) << c.what;
}

// DOWNLOAD sends the file's size and the file; a size that is not the
// data's length would make the printer run the rest of the data as
// commands: refused, nothing sent.
TEST(Label, DownloadDataNeverBecomesCommands) {
    for (const auto &c : cases::kDownloads) {
        const Sent s = OnLpt([&](int h) { return TSPL_DOWNLOAD(h, c.name, c.size, c.data); });
        EXPECT_EQ(s.result, c.refused ? VELMORA_ERR_ARGUMENT : 1) << c.what;
        EXPECT_EQ(s.bytes, Bytes(c.sent.begin(), c.sent.end())) << c.what;
        EXPECT_EQ(TSPL_DOWNLOAD(-1, c.name, c.size, c.data),
                  c.refused ? VELMORA_ERR_ARGUMENT : VELMORA_ERR_NOT_CONNECTED)
            << c.what;
    }
}

// Long parameters go whole in one write, well past any fixed-size buffer.
TEST(Label, LongParametersAreSentWhole) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    for (const cases::Command &c : cases::LabelLong()) {
        EXPECT_GT(c.call(p.handle), 0) << c.what;
        EXPECT_EQ(p.peer.Receive(c.sent.size()), c.sent) << c.what;
    }
}

// A whole label on one connection arrives in the order of the calls.
TEST(Label, AJobArrivesInOrder) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    Bytes job;
    for (const cases::Command &c : cases::LabelJob()) {
        EXPECT_GT(c.call(p.handle), 0) << c.what;
        job.insert(job.end(), c.sent.begin(), c.sent.end());
    }
    EXPECT_EQ(p.peer.Receive(job.size()), job);
}
