// The export boundary: whatever a body throws becomes a result code, and a
// failed allocation inside a real composition becomes -7.  Allocation
// failures are injected by replacing the global allocator in this test
// program (tests/common/failing_allocator.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "../common/failing_allocator.h"
#include "boundary.h"
#include "errors.h"
#include "escpos.h"
#include "tspl.h"

using failing_allocator::FailAllocation;

namespace esc = velmora::escpos;
using velmora::GuardCode;
using velmora::GuardFlag;

// An export's body as the library writes it: compose, then "write" (here:
// report the size that would be written).
int BarcodeExport(const char *data) {
    return GuardCode([&]() -> int {
        const esc::CheckedBytes bytes = esc::PrintBarCode(0, 4, 0, data);
        if (!bytes) return velmora::kBadArgument;
        return static_cast<int>(bytes->size());
    });
}

TEST(Boundary, InjectedAllocationFailureInACompositionIsMinus7) {
    const std::string data(300, '7');
    EXPECT_EQ(BarcodeExport(data.c_str()), 304);
    {
        FailAllocation failing(0);
        EXPECT_EQ(BarcodeExport(data.c_str()), velmora::kNoMemory);
    }
    EXPECT_EQ(BarcodeExport(data.c_str()), 304);  // nothing left behind
}

// A body that allocates several times: a failure at any of them is -7.
TEST(Boundary, EveryAllocationOfABodyIsCovered) {
    auto body = [] {
        std::string a(100, 'a'), b(200, 'b'), c = a + b;
        return static_cast<int>(c.size());
    };
    EXPECT_EQ(GuardCode(body), 300);
    for (long n = 0; n < 3; ++n) {
        {
            FailAllocation failing(n);
            EXPECT_EQ(GuardCode(body), velmora::kNoMemory) << "allocation " << n;
        }
        FailAllocation failing(n);
        EXPECT_EQ(GuardFlag(body), 0) << "allocation " << n;
    }
}

TEST(Boundary, EveryKindOfExceptionHasItsCode) {
    EXPECT_EQ(GuardCode([]() -> int { throw std::bad_alloc(); }), velmora::kNoMemory);
    EXPECT_EQ(GuardCode([]() -> int { throw std::length_error("too long"); }), velmora::kNoMemory);
    EXPECT_EQ(GuardCode([]() -> int {
                  std::string().reserve(std::string().max_size() + 1);
                  return 0;
              }),
              velmora::kNoMemory);
    EXPECT_EQ(GuardCode([]() -> int { throw std::runtime_error("x"); }), velmora::kNotConnected);
    EXPECT_EQ(GuardCode([]() -> int { throw 42; }), velmora::kNotConnected);
    EXPECT_EQ(GuardFlag([]() -> int { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(GuardFlag([]() -> int { throw "text"; }), 0);
    EXPECT_EQ((velmora::Guard<const char *>([]() -> const char * { throw std::bad_alloc(); }, nullptr, "other")),
              nullptr);
    EXPECT_STREQ((velmora::Guard<const char *>([]() -> const char * { throw 1; }, nullptr, "other")), "other");
    // Without an exception the body's own result comes back, negative or not.
    EXPECT_EQ(GuardCode([] { return -4; }), -4);
    EXPECT_EQ(GuardFlag([] { return 1; }), 1);
}

// The label composer reports its own allocation failures as -7 already;
// through the guard the result stays the same.
TEST(Boundary, LabelCompositionOutOfMemory) {
    FailAllocation failing(0);
    const velmora::tspl::Command c = velmora::tspl::Text(1, 2, "3", 0, 1, 1, "text");
    EXPECT_EQ(c.result, velmora::kNoMemory);
    EXPECT_TRUE(c.bytes.empty());
}
