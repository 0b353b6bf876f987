// No exception crosses an export: every command export, with any one of
// its allocations failing, returns its usual result or
// VELMORA_ERR_NO_MEMORY, and in that case writes nothing.  Allocations are
// made to fail by replacing the global allocator in this test program
// (tests/common/failing_allocator.h), never one of the recording
// transport's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "../cases/images.h"
#include "../common/failing_allocator.h"
#include "../cases/label.h"
#include "../cases/receipt.h"
#include "export_checks.h"

namespace {

using cases::Bytes;

bool OutsideTheTransport() { return recording::tInsideTransport == 0; }

// Fails the n-th allocation made while it lives, counting none of the
// recording transport's own.
struct FailExportAllocation : failing_allocator::FailAllocation {
    explicit FailExportAllocation(long n) : FailAllocation(n) { failing_allocator::counts = OutsideTheTransport; }
};

// Runs `call` with its n-th allocation failing, for n = 0, 1, ... until a
// run makes no allocation fail; `check` sees each failed run's result and
// writes.  Returns how many allocations the call makes.
template <class Call, class Check>
int EachAllocationFailing(Call call, Check check) {
    for (long n = 0;; ++n) {
        recording::Recording r;
        const int h = r->AddDevice();
        int result;
        {
            FailExportAllocation failing(n);
            result = call(h);
        }
        if (!failing_allocator::failed) return static_cast<int>(n);
        check(result, r->Writes(h));
    }
}

void ExpectOutOfMemoryHandled(const std::vector<cases::Command> &table) {
    for (const cases::Command &c : table) {
        EachAllocationFailing(c.call, [&](int result, const std::vector<Bytes> &writes) {
            if (result == c.Accepted()) return;  // the failure was survived
            EXPECT_EQ(result, VELMORA_ERR_NO_MEMORY) << c.what;
            EXPECT_TRUE(writes.empty()) << c.what;
        });
    }
}

}  // namespace

TEST(Boundary, ReceiptCommandsOutOfMemory) { ExpectOutOfMemoryHandled(cases::ReceiptCommands()); }
TEST(Boundary, LabelCommandsOutOfMemory) {
    ExpectOutOfMemoryHandled(cases::LabelSetup());
    ExpectOutOfMemoryHandled(cases::LabelDrawing());
    ExpectOutOfMemoryHandled(cases::LabelFiles());
    ExpectOutOfMemoryHandled(cases::LabelLong());
}
TEST(Boundary, ImageCommandsOutOfMemory) { ExpectOutOfMemoryHandled(cases::ImageCommands()); }

TEST(Boundary, ImageFilesOutOfMemory) {
    const std::string path = std::string(VELMORA_TEST_DATA) + "/pat_24.bmp";
    for (const cases::FileExport &e : cases::kFileExports) {
        const int allocations = EachAllocationFailing([&](int h) { return e.call(h, path.c_str()); },
                                                      [&](int result, const std::vector<Bytes> &writes) {
                                                          EXPECT_EQ(result, VELMORA_ERR_NO_MEMORY) << e.name;
                                                          EXPECT_TRUE(writes.empty()) << e.name;
                                                      });
        EXPECT_GT(allocations, 0) << e.name;
    }
}

// The USB path list lives on the heap: without memory for it, the opens
// say so and open nothing.
TEST(Boundary, UsbListOutOfMemory) {
    recording::Recording r;
    r->ListUsb({"\\\\?\\USB#VID_0483&PID_5720#A1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"});
    for (auto open : {+[] { return uniOpenUsb(); }, +[] { return uniOpenUsbEx(0); },
                      +[] { return uniOpenUsbByVidPid(0x0483, 0x5720); }}) {
        const std::size_t opens = r->Opens().size();
        int result;
        {
            FailExportAllocation failing(0);
            result = open();
        }
        EXPECT_TRUE(failing_allocator::failed);
        EXPECT_EQ(result, VELMORA_ERR_NO_MEMORY);
        EXPECT_EQ(r->Opens().size(), opens);
        EXPECT_GE(open(), 0);  // with memory, the same open works
    }
}

// The printer list with each of its allocations failing: the result says
// so, the caller's buffer holds an empty string and nothing past it.
TEST(Boundary, PrinterListOutOfMemory) {
    recording::Recording r;
    r->ListQueueNames({"Front desk", "Kitchen"});
    r->ListUsb({"\\\\?\\USB#VID_0483&PID_5720#A1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"});
    r->ListSerialPorts({"COM1"});
    r->ListParallelPorts({"LPT1"});
    const std::string text = "queue\tFront desk\nqueue\tKitchen\nusb\t0\t0483\t5720\nserial\tCOM1\nparallel\tLPT1\n";
    std::vector<char> buffer(text.size() + 1 + 8, 'x');
    long n = 0;
    for (;; ++n) {
        std::fill(buffer.begin(), buffer.end(), 'x');
        int result;
        {
            FailExportAllocation failing(n);
            result = uniListPrinters(buffer.data(), static_cast<int>(text.size() + 1));
        }
        if (!failing_allocator::failed) {
            EXPECT_EQ(result, static_cast<int>(text.size() + 1));
            EXPECT_EQ(std::string(buffer.data()), text);
            break;
        }
        EXPECT_EQ(result, VELMORA_ERR_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(buffer[0], '\0') << "allocation " << n;
        EXPECT_EQ(std::count(buffer.begin() + 1, buffer.end(), 'x'), static_cast<long>(buffer.size() - 1))
            << "allocation " << n;
    }
    EXPECT_GT(n, 3);  // the list, the names and the text each allocate
}
