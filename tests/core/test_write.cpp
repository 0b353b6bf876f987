// Writing a whole buffer through a system call that takes part of it: the
// rest is written, and a write that fails or stops making progress is a
// failure, never a success.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "write.h"

using velmora::WriteWhole;

namespace {

// A port that takes at most `accept` bytes a call, reports `report` (when
// not -2) instead of what it took, and fails from call `failAt` on.
struct FakePort {
    std::size_t accept = SIZE_MAX;
    long long report = -2;
    int failAt = -1;
    std::string received;
    std::vector<std::size_t> offered;

    long long operator()(const std::uint8_t *bytes, std::size_t count) {
        offered.push_back(count);
        if (failAt >= 0 && static_cast<int>(offered.size()) > failAt) return -1;
        const std::size_t taken = count < accept ? count : accept;
        received.append(reinterpret_cast<const char *>(bytes), taken);
        return report != -2 ? report : static_cast<long long>(taken);
    }
};

const std::string kData = "0123456789abcdefghij";

}  // namespace

TEST(WriteWhole, ShortWritesAreCompleted) {
    for (std::size_t accept : {1u, 3u, 7u, 19u, 20u, 1000u}) {
        FakePort port;
        port.accept = accept;
        ASSERT_TRUE(WriteWhole(kData.data(), kData.size(), 1 << 20, std::ref(port))) << accept;
        EXPECT_EQ(port.received, kData) << accept;
        EXPECT_EQ(port.offered.size(), (kData.size() + accept - 1) / accept) << accept;
    }
}

TEST(WriteWhole, PiecesNeverExceedTheLargestChunk) {
    FakePort port;
    ASSERT_TRUE(WriteWhole(kData.data(), kData.size(), 6, std::ref(port)));
    EXPECT_EQ(port.received, kData);
    EXPECT_EQ(port.offered, (std::vector<std::size_t>{6, 6, 6, 2}));
}

TEST(WriteWhole, FailuresAndStallsAreReported) {
    const struct {
        const char *what;
        FakePort port;
        std::size_t writtenBeforeFailure;
    } cases[] = {
        {"fails at once", {SIZE_MAX, -2, 0, {}, {}}, 0},
        {"fails after a short write", {8, -2, 1, {}, {}}, 8},
        {"fails after two short writes", {8, -2, 2, {}, {}}, 16},
        {"takes nothing", {0, -2, -1, {}, {}}, 0},
        {"claims more than it was given", {SIZE_MAX, 21, -1, {}, {}}, 20},
        {"reports SOCKET_ERROR", {SIZE_MAX, -1, -1, {}, {}}, 20},
    };
    for (auto c : cases) {
        EXPECT_FALSE(WriteWhole(kData.data(), kData.size(), 1 << 20, std::ref(c.port))) << c.what;
        EXPECT_EQ(c.port.received.size(), c.writtenBeforeFailure) << c.what;
        EXPECT_LE(c.port.offered.size(), 3u) << c.what;  // no endless retry
    }
}

// A zero-length write still makes one call, so a value that is no open
// handle is still refused by the system.
TEST(WriteWhole, ZeroLengthMakesOneCall) {
    FakePort accepting;
    EXPECT_TRUE(WriteWhole("", 0, 1 << 20, std::ref(accepting)));
    EXPECT_EQ(accepting.offered, (std::vector<std::size_t>{0}));
    FakePort failing;
    failing.failAt = 0;
    EXPECT_FALSE(WriteWhole("", 0, 1 << 20, std::ref(failing)));
    FakePort port;
    EXPECT_FALSE(WriteWhole(kData.data(), kData.size(), 0, std::ref(port)));  // no chunk size: nothing written
    EXPECT_TRUE(port.offered.empty());
}
