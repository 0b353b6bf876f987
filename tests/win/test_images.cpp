// The image exports through the real DLL: the bytes of whole raster, bit
// image, logo and label bitmap commands that reach a mapped LPT port or a
// loopback network printer, from bitmap files written by Pillow,
// ImageMagick and by hand, and the refusals that send nothing (the cases
// of tests/cases, shared with the native tests).
#include <gtest/gtest.h>

#include <string>

#include "../cases/images.h"
#include "rig.h"

using rig::B;
using rig::Bytes;
using rig::OnLpt;
using rig::Sent;

namespace {

std::string Data(const char *name) { return rig::TestData(name); }

}  // namespace

TEST(Images, EveryFileIsSentWhole) {
    for (const cases::FileCase &c : cases::ImageFiles()) {
        const std::string path = Data(c.file);
        Sent s = OnLpt([&](int p) { return c.call(p, path.c_str()); });
        EXPECT_EQ(s.result, 1) << c.what;
        ASSERT_EQ(s.bytes, c.sent) << c.what;
        if (!c.head.empty()) {
            EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + c.head.size()), c.head) << c.what;
        }
        // The file is read and converted, then the write path gives -1.
        for (int h : {-1, -7}) EXPECT_EQ(c.call(h, path.c_str()), VELMORA_ERR_NOT_CONNECTED) << c.what;
    }
}

// A band of fewer than 24 rows sits on the bottom edge: 8 rows leave the
// top two bytes of every column empty.
TEST(Images, BitImageBandPlacesShortPicturesAtTheBottom) {
    std::string path = Data("pat_576x24.bmp");
    EXPECT_EQ(OnLpt([&](int p) { return uniPrintImg1b2a(p, path.c_str()); }).bytes.size(), 1734u);
    path = Data("pat_40x8.bmp");
    Sent s = OnLpt([&](int p) { return uniPrintImg1b2a(p, path.c_str()); });
    ASSERT_EQ(s.bytes.size(), 5u + 3 * 40 + 1);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(s.bytes[5 + 3 * x] | s.bytes[6 + 3 * x], 0);
}

TEST(Images, CommandsFromCallerPixelsAndTheStoredLogo) {
    for (const cases::Command &c : cases::ImageCommands()) {
        Sent s = OnLpt(c.call);
        EXPECT_EQ(s.result, c.Accepted()) << c.what;
        EXPECT_EQ(s.bytes, c.sent) << c.what;
        EXPECT_EQ(c.call(-1), c.Failed()) << c.what;  // argument tests before the handle
    }
}

// Refused files send nothing, and their tests come before the handle's.
TEST(Images, RefusalsSendNothing) {
    for (const cases::FileCase &c : cases::ImageRefusals()) {
        const std::string path = c.file ? Data(c.file) : std::string();
        const char *name = c.file ? path.c_str() : nullptr;
        Sent s = OnLpt([&](int p) { return c.call(p, name); });
        EXPECT_EQ(s.result, c.result) << c.what;
        EXPECT_TRUE(s.bytes.empty()) << c.what;
        EXPECT_EQ(c.call(-1, name), c.result) << c.what;
    }
}

TEST(Images, WholeCommandToANetworkPrinter) {
    rig::NetPrinter net;
    ASSERT_GE(net.handle, 0);
    std::string path = Data("pat_384x100.bmp");
    EXPECT_GT(uniPrintImg1d76(net.handle, path.c_str(), 0), 0);
    EXPECT_EQ(net.peer.Receive(4808), cases::Raster(384, 100));
    path = Data("pat_8colour.bmp");
    EXPECT_GT(TSPL_DrawBitmapFromDisk(net.handle, 1, 2, 0, path.c_str()), 0);
    Bytes want = cases::Label(77, 19, 1, 2, 0);
    EXPECT_EQ(net.peer.Receive(want.size()), want);
}
