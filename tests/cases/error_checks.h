// The check of GetError's blocks that the native, Wine and POSIX tests run
// through their builds: for every code of the table, two calls give two
// fresh blocks holding the GBK text, zero-filled to the block's end, each
// freed by uniFreeError; uniFreeError(NULL) releases nothing.  Then the
// English texts of uniErrorMessage and the version of uniGetVersion.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errors.h"

namespace cases {

inline void ExpectFreshZeroFilledErrorBlocks() {
    for (const ErrorText &c : kErrorTexts) {
        char *a = GetError(c.code);
        char *b = GetError(c.code);
        ASSERT_NE(a, nullptr) << c.code;
        ASSERT_NE(b, nullptr) << c.code;
        EXPECT_NE(a, b);
        EXPECT_STREQ(a, c.gbk) << c.code;
        EXPECT_STREQ(b, c.gbk) << c.code;
        for (std::size_t i = std::strlen(c.gbk); i < kErrorBlockSize; ++i) ASSERT_EQ(a[i], 0) << c.code << " at " << i;
        EXPECT_EQ(uniFreeError(a), 1);
        EXPECT_EQ(uniFreeError(b), 1);
    }
    EXPECT_EQ(uniFreeError(nullptr), 0);
}

// uniErrorMessage: the English text of every code of the table, the same
// static text on every call; uniGetVersion: the header's version.
inline void ExpectEnglishMessagesAndVersion() {
    for (const EnglishText &c : kEnglishTexts) {
        const char *a = uniErrorMessage(c.code);
        ASSERT_NE(a, nullptr) << c.code;
        EXPECT_STREQ(a, c.text) << c.code;
        EXPECT_EQ(uniErrorMessage(c.code), a) << c.code;
    }
    EXPECT_EQ(uniGetVersion(), VELMORA_VERSION);
    EXPECT_EQ(VELMORA_VERSION, VELMORA_VERSION_MAJOR * 10000 + VELMORA_VERSION_MINOR * 100 + VELMORA_VERSION_PATCH);
    EXPECT_STREQ(VELMORA_VERSION_STRING,
                 (std::to_string(VELMORA_VERSION_MAJOR) + "." + std::to_string(VELMORA_VERSION_MINOR) + "." +
                  std::to_string(VELMORA_VERSION_PATCH))
                     .c_str());
}

}  // namespace cases
