// No C++ exception crosses an export: with the process's address space used
// up, exports that need memory report -7 and the others their usual result,
// and the calling process goes on.  (32-bit processes; the guard itself is
// tested natively with injected allocation failures.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rig.h"

namespace {

// Reserves (without committing any memory) every free range of the address
// space of 64 KiB or more, so that no large allocation can succeed until it
// is released.  Bounded: at most kMaxBlocks reservations.
class AddressSpaceUsedUp {
public:
    AddressSpaceUsedUp() {
        blocks_.reserve(kMaxBlocks);
        SIZE_T size = SIZE_T{1} << 30;
        while (size >= kSmallest && blocks_.size() < kMaxBlocks) {
            if (void *p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
                blocks_.push_back(p);
            else
                size /= 2;
        }
    }
    ~AddressSpaceUsedUp() {
        for (void *p : blocks_) VirtualFree(p, 0, MEM_RELEASE);
    }
    bool Complete() const { return blocks_.size() < kMaxBlocks; }

private:
    static constexpr SIZE_T kSmallest = 64 * 1024;
    static constexpr std::size_t kMaxBlocks = 200000;
    std::vector<void *> blocks_;
};

}  // namespace

// A 32-bit process only: Wine keeps a byte for every page reserved, so a
// 64-bit address space (128 TiB) cannot be used up within a test's bounds.
#if defined(__i386__)
TEST(Boundary, NoExceptionLeavesAnExportWhenMemoryRunsOut) {
    // Everything the calls need is made before the address space is used up.
    std::string name(8 << 20, 'x');
    name.replace(0, 5, "LPT1\\\\");
    const std::string data(8 << 20, '7');
    const std::vector<unsigned char> levels(4096 * 2048, 0);
    int lpt, com, barcode, qr, text, stream;
    bool complete;
    {
        AddressSpaceUsedUp full;
        complete = full.Complete();
        lpt = uniOpenLpt(name.c_str());
        com = uniOpenComA(name.replace(0, 3, "COM").c_str(), 9600);
        barcode = PrintBarCode(-1, 0, 4, 0, data.c_str());
        qr = PrintQRcode(-1, 0, 3, 2, 0, data.c_str());
        text = TSPL_DrawText(-1, 0, 0, "1", 0, 1, 1, data.c_str());
        stream = uniPrintImgStream(-1, 4096, 2048, levels.data());
    }
    ASSERT_TRUE(complete);
    EXPECT_EQ(lpt, -4);  // no port name: refused before anything is allocated
    EXPECT_EQ(com, -4);
    EXPECT_EQ(barcode, -7);
    EXPECT_EQ(qr, -7);
    EXPECT_EQ(text, -7);
    EXPECT_EQ(stream, -7);
    // With the memory back, the same calls work again.
    EXPECT_EQ(PrintBarCode(-1, 0, 4, 0, data.c_str()), -1);
    EXPECT_EQ(TSPL_DrawText(-1, 0, 0, "1", 0, 1, 1, data.c_str()), -1);
}
#endif
