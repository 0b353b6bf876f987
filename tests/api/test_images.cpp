// The image exports that read bitmap files, natively: the whole command in
// one write for every file the library converts, and the refusals (tested
// before the handle is looked at) that write nothing.
#include <gtest/gtest.h>

#include <string>

#include "../cases/images.h"
#include "export_checks.h"

using cases::Bytes;

namespace {

std::string Path(const char *file) { return std::string(VELMORA_TEST_DATA) + "/" + file; }

}  // namespace

TEST(Images, EveryFileIsSentWhole) {
    for (const cases::FileCase &c : cases::ImageFiles()) {
        SCOPED_TRACE(c.what);
        const std::string path = Path(c.file);
        const auto [result, writes] = checks::OnDevice([&](int h) { return c.call(h, path.c_str()); });
        EXPECT_EQ(result, cases::kSent);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], c.sent);
        if (!c.head.empty()) {
            EXPECT_EQ(Bytes(writes[0].begin(), writes[0].begin() + c.head.size()), c.head);
        }
        // The file is read and converted, then the handle refuses it.
        recording::Recording r;
        EXPECT_EQ(c.call(-1, path.c_str()), VELMORA_ERR_NOT_CONNECTED);
        const int h = r->AddDevice();
        r->At(h).failWrites = true;
        EXPECT_EQ(c.call(h, path.c_str()), VELMORA_ERR_NOT_CONNECTED);
    }
}

TEST(Images, RefusalsWriteNothing) {
    for (const cases::FileCase &c : cases::ImageRefusals()) {
        SCOPED_TRACE(c.what);
        const std::string path = c.file ? Path(c.file) : std::string();
        const char *name = c.file ? path.c_str() : nullptr;
        const auto [result, writes] = checks::OnDevice([&](int h) { return c.call(h, name); });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(writes.empty());
        recording::Recording r;
        EXPECT_EQ(c.call(-1, name), c.result);  // the file's tests come before the handle's
        EXPECT_TRUE(r->Calls().empty());
    }
}
