// The UTF-8 text and picture exports natively, over the recording
// transport, with the POSIX text converter (iconv) and picture decoders:
// every case of tests/cases/text.h and picture_exports.h, byte for byte in
// one write, and nothing written for a refusal or a negative handle.
#include <gtest/gtest.h>

#include <string>

#include "../cases/picture_exports.h"
#include "../cases/text.h"
#include "export_checks.h"

using cases::Bytes;

TEST(Text, EveryCodePageAndEveryRefusal) {
    checks::ExpectCommands(cases::TextCommands());
    // iconv converts every code page offered; the list of those a system
    // may lack names cases that exist.
    for (const cases::SystemCodePage &s : cases::kSystemCodePages) {
        int found = 0;
        for (const cases::Command &c : cases::TextCommands()) found += c.what == std::string(s.what);
        EXPECT_EQ(found, 1) << s.what;
    }
}

TEST(Pictures, EveryFileAndPixelCase) {
    for (const cases::PictureCase &c : cases::PictureCases()) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string(VELMORA_TEST_DATA) + "/" + c.file;
        const char *name = c.file.empty() ? nullptr : path.c_str();
        const auto [result, writes] = checks::OnDevice([&](int h) { return c.call(h, name); });
        EXPECT_EQ(result, c.result);
        if (c.result != cases::kSent) {
            EXPECT_TRUE(writes.empty());
        } else {
            // One write, or pieces of kStreamPiece bytes (the last the rest).
            Bytes all;
            for (std::size_t i = 0; i < writes.size(); ++i) {
                if (i + 1 < writes.size()) EXPECT_EQ(writes[i].size(), velmora::picture::kStreamPiece);
                all.insert(all.end(), writes[i].begin(), writes[i].end());
            }
            const std::size_t size = c.sent.empty() ? c.size : c.sent.size();
            EXPECT_EQ(writes.size(), (size + velmora::picture::kStreamPiece - 1) / velmora::picture::kStreamPiece);
            if (!c.sent.empty()) {
                EXPECT_EQ(all, c.sent);
            } else {
                EXPECT_EQ(all.size(), c.size);
                ASSERT_GE(all.size(), c.head.size());
                EXPECT_EQ(Bytes(all.begin(), all.begin() + c.head.size()), c.head);
            }
        }
        recording::Recording r;
        EXPECT_EQ(c.call(-1, name), c.result == cases::kSent ? VELMORA_ERR_NOT_CONNECTED : c.result);
        EXPECT_TRUE(r->Calls().empty());
    }
}
