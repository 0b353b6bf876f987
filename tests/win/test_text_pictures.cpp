// The UTF-8 text and picture exports through the real DLL: the bytes that
// reach a mapped LPT port, converted by the Windows code-page functions and
// decoded by the picture codecs linked into the DLL (the cases of
// tests/cases, shared with the native tests, which use iconv and the same
// decoders), and the refusals that send nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../cases/picture_exports.h"
#include "../cases/text.h"
#include "rig.h"

using rig::Bytes;
using rig::OnLpt;
using rig::Sent;

namespace {

// The case as it stands, or refused where this system has no converter
// for its code page.
cases::Command OnThisSystem(const cases::Command &c) {
    for (const cases::SystemCodePage &s : cases::kSystemCodePages)
        if (c.what == std::string(s.what) && !IsValidCodePage(static_cast<UINT>(s.codePage))) {
            std::printf("code page %d: not on this system, so refused\n", s.codePage);
            return {c.what, c.call, {}, VELMORA_ERR_ARGUMENT};
        }
    return c;
}

}  // namespace

TEST(Text, EveryCodePageAndEveryRefusal) {
    for (const cases::Command &table : cases::TextCommands()) {
        const cases::Command c = OnThisSystem(table);
        Sent s = OnLpt(c.call);
        EXPECT_EQ(s.result, c.Accepted()) << c.what;
        EXPECT_EQ(s.bytes, c.sent) << c.what;
        EXPECT_EQ(c.call(-1), c.Failed()) << c.what;  // argument tests before the handle
    }
}

TEST(Pictures, EveryFileAndPixelCase) {
    for (const cases::PictureCase &c : cases::PictureCases()) {
        const std::string path = rig::TestData(c.file);
        const char *name = c.file.empty() ? nullptr : path.c_str();
        Sent s = OnLpt([&](int p) { return c.call(p, name); });
        EXPECT_EQ(s.result, c.result) << c.what;
        if (c.result != cases::kSent || !c.sent.empty()) {
            EXPECT_EQ(s.bytes, c.sent) << c.what;
        } else {
            EXPECT_EQ(s.bytes.size(), c.size) << c.what;
            ASSERT_GE(s.bytes.size(), c.head.size()) << c.what;
            EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + c.head.size()), c.head) << c.what;
        }
        EXPECT_EQ(c.call(-1, name), c.result == cases::kSent ? VELMORA_ERR_NOT_CONNECTED : c.result) << c.what;
    }
}
