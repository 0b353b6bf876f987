// Printer profiles through the real DLL: every case of the shared profile
// table reaches a TCP peer and a mapped LPT file byte for byte under its
// profile (refused cases send nothing: a stray byte would show up in the
// next case), the own set set explicitly sends the receipt table
// unchanged, and the profile's settings give their results.
#include <gtest/gtest.h>

#include "../cases/profiles.h"
#include "rig.h"

using rig::B;
using rig::Bytes;

TEST(Profile, EveryCaseReachesTcpPeerExactly) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    for (const cases::ProfileCommand &pc : cases::ProfileCommands()) {
        const cases::Command &c = pc.command;
        ASSERT_EQ(uniSetPrinterProfile(p.handle, pc.commandSet, pc.paperDots), 1) << c.what;
        EXPECT_EQ(c.call(p.handle), c.Accepted()) << c.what;
        if (!c.Refused()) EXPECT_EQ(p.peer.Receive(c.sent.size()), c.sent) << c.what;
    }
    ASSERT_EQ(uniSetPrinterProfile(p.handle, cases::kNative, 0), 1);
    EXPECT_GT(PrintWithLF(p.handle), 0);
    EXPECT_EQ(p.peer.Receive(1), B({0x0A}));
}

// The whole table on a parallel port, then the receipt table under the own
// set chosen again: the file holds exactly the accepted commands in order.
TEST(Profile, EveryCaseReachesLptPortInOrder) {
    rig::Lpt lpt(1);
    const int h = uniOpenLpt(lpt.name.c_str());
    ASSERT_GE(h, 0);
    Bytes expected;
    for (const cases::ProfileCommand &pc : cases::ProfileCommands()) {
        const cases::Command &c = pc.command;
        ASSERT_EQ(uniSetPrinterProfile(h, pc.commandSet, pc.paperDots), 1) << c.what;
        EXPECT_EQ(c.call(h), c.Accepted()) << c.what;
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    }
    ASSERT_EQ(uniSetPrinterProfile(h, cases::kNative, 0), 1);
    for (const cases::Command &c : cases::ReceiptCommands()) {
        EXPECT_EQ(c.call(h), c.Accepted()) << c.what;
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    }
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(lpt.Received(), expected);
}

TEST(Profile, SettingsAndReadingBack) {
    rig::Lpt lpt(1);
    const int h = uniOpenLpt(lpt.name.c_str());
    ASSERT_GE(h, 0);
    int set = -7, dots = -7;
    EXPECT_EQ(uniGetPrinterProfile(h, &set, &dots), 1);
    EXPECT_EQ(set, cases::kNative);
    EXPECT_EQ(dots, 0);
    for (const cases::ProfileSetting &s : cases::kProfileSettings) {
        ASSERT_EQ(uniSetPrinterProfile(h, cases::kCommon, 384), 1);
        EXPECT_EQ(uniSetPrinterProfile(h, s.commandSet, s.paperDots), s.result) << s.what;
        EXPECT_EQ(uniGetPrinterProfile(h, &set, &dots), 1) << s.what;
        EXPECT_EQ(set, s.result == 1 ? s.commandSet : cases::kCommon) << s.what;
        EXPECT_EQ(dots, s.result == 1 ? s.paperDots : 384) << s.what;
        EXPECT_EQ(uniSetPrinterProfile(-1, s.commandSet, s.paperDots),
                  s.result == 1 ? VELMORA_ERR_NOT_CONNECTED : s.result)
            << s.what;
    }
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(uniSetPrinterProfile(h, cases::kCommon, 0), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniGetPrinterProfile(h, &set, &dots), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_TRUE(lpt.Received().empty());
}

// ReadPrintState under the common set sends GS r 1 and takes the answer.
TEST(Profile, CommonStatusRequestOverTcp) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    ASSERT_EQ(uniSetPrinterProfile(p.handle, cases::kCommon, 576), 1);
    Bytes request;
    std::thread peer([&] {
        request = p.peer.Receive(3);
        p.peer.Send(B({0x0C}));
    });
    unsigned char status = 0xEE;
    EXPECT_EQ(ReadPrintState(p.handle, &status), 1);
    peer.join();
    EXPECT_EQ(request, cases::kCommonStatusRequest);
    EXPECT_EQ(status, 0x0C);
}
