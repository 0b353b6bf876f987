// Printer profiles natively: every receipt export under the common command
// set sends the common command in one write, or refuses with nothing
// written; the own set, set explicitly (also after the common one), sends
// exactly what it always sent; the profile's settings, its reading back,
// and its end with the handle.
#include <gtest/gtest.h>

#include "../cases/profiles.h"
#include "export_checks.h"
#include "handles.h"

using cases::Bytes;

namespace {

// `c` on a fresh device whose profile was set first: its result, its one
// write (or none), and a failed write reported as a failure.
void ExpectUnderProfile(int commandSet, int paperDots, const cases::Command &c) {
    SCOPED_TRACE(c.what);
    const std::vector<Bytes> whole = c.Refused() ? std::vector<Bytes>{} : std::vector<Bytes>{c.sent};
    {
        recording::Recording r;
        const int h = r->AddDevice();
        ASSERT_EQ(uniSetPrinterProfile(h, commandSet, paperDots), 1);
        EXPECT_EQ(c.call(h), c.Accepted());
        EXPECT_EQ(r->Writes(h), whole);
        EXPECT_EQ(checks::WritesMade(recording::Recorder()), c.Refused() ? 0 : 1);
    }
    {
        recording::Recording r;
        const int h = r->AddDevice();
        ASSERT_EQ(uniSetPrinterProfile(h, commandSet, paperDots), 1);
        r->At(h).failWrites = true;
        EXPECT_EQ(c.call(h), c.Failed());
        EXPECT_EQ(checks::WritesMade(recording::Recorder()), c.Refused() ? 0 : 1);
    }
}

}  // namespace

TEST(Profile, EveryReceiptExportUnderTheCommonSet) {
    for (const cases::ProfileCommand &p : cases::ProfileCommands())
        ExpectUnderProfile(p.commandSet, p.paperDots, p.command);
}

// The own set chosen explicitly, and again after the common set, sends the
// bytes of the receipt table unchanged.
TEST(Profile, OwnSetSendsTheFramesItAlwaysSent) {
    for (const cases::Command &c : cases::ReceiptCommands()) ExpectUnderProfile(cases::kNative, 0, c);
    recording::Recording r;
    const int h = r->AddDevice();
    ASSERT_EQ(uniSetPrinterProfile(h, cases::kCommon, 576), 1);
    ASSERT_EQ(uniSetPrinterProfile(h, cases::kNative, 0), 1);
    std::vector<Bytes> expected;
    for (const cases::Command &c : cases::ReceiptCommands()) {
        EXPECT_EQ(c.call(h), c.Accepted()) << c.what;
        if (!c.Refused()) expected.push_back(c.sent);
    }
    EXPECT_EQ(r->Writes(h), expected);
}

TEST(Profile, SettingsTakenOrRefusedWhateverTheHandle) {
    for (const cases::ProfileSetting &s : cases::kProfileSettings) {
        SCOPED_TRACE(s.what);
        recording::Recording r;
        const int h = r->AddDevice();
        ASSERT_EQ(uniSetPrinterProfile(h, cases::kCommon, 384), 1);
        EXPECT_EQ(uniSetPrinterProfile(h, s.commandSet, s.paperDots), s.result);
        int set = -7, dots = -7;
        EXPECT_EQ(uniGetPrinterProfile(h, &set, &dots), 1);
        EXPECT_EQ(set, s.result == 1 ? s.commandSet : cases::kCommon);  // a refusal changes nothing
        EXPECT_EQ(dots, s.result == 1 ? s.paperDots : 384);
        const int onNoHandle = s.result == 1 ? VELMORA_ERR_NOT_CONNECTED : s.result;
        EXPECT_EQ(uniSetPrinterProfile(-1, s.commandSet, s.paperDots), onNoHandle);
        EXPECT_EQ(uniSetPrinterProfile(h + 100, s.commandSet, s.paperDots), onNoHandle);  // never opened
        EXPECT_TRUE(r->Writes(h).empty());
    }
}

TEST(Profile, ReadBackDefaultAndGoneWithTheHandle) {
    recording::Recording r;
    const int h = r->AddDevice();
    int set = -7, dots = -7;
    EXPECT_EQ(uniGetPrinterProfile(h, &set, &dots), 1);
    EXPECT_EQ(set, cases::kNative);
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(uniGetPrinterProfile(h, nullptr, nullptr), 1);
    ASSERT_EQ(uniSetPrinterProfile(h, cases::kCommon, 576), 1);
    ASSERT_EQ(uniClose(h), 1);
    EXPECT_EQ(velmora::transport::StateOf(h).profile.commandSet, velmora::CommandSet::kNative);  // forgotten
    EXPECT_EQ(uniGetPrinterProfile(h, &set, &dots), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniSetPrinterProfile(h, cases::kCommon, 576), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniGetPrinterProfile(-1, &set, &dots), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(set, cases::kNative);  // untouched
    // A stalled handle takes no profile.
    const int stalled = r->AddDevice();
    velmora::transport::MarkStalled(stalled);
    EXPECT_EQ(uniSetPrinterProfile(stalled, cases::kCommon, 576), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(checks::WritesMade(recording::Recorder()), 0);  // nothing was sent by any of it
}

// ReadPrintState asks with the common set's paper-sensor request.
TEST(Profile, StatusRequestOfTheCommonSet) {
    recording::Recording r;
    const int h = r->AddDevice();
    ASSERT_EQ(uniSetPrinterProfile(h, cases::kCommon, 0), 1);
    r->Reply(h, cases::B({0x0C}));
    unsigned char status = 0xEE;
    EXPECT_EQ(ReadPrintState(h, &status), 1);
    EXPECT_EQ(status, 0x0C);
    EXPECT_EQ(r->Writes(h), std::vector<Bytes>{cases::kCommonStatusRequest});
}
