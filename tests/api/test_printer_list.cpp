// uniListPrinters over the recording transport: the text of every listing
// of the shared tables, the rules of the caller's buffer (the size asked
// for, nothing written past it, nothing but an empty string when the list
// does not fit) and listings that cannot start.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "../cases/printer_list.h"
#include "../cases/usb.h"
#include "recording_transport.h"
#include "velmora.h"

namespace {

// A buffer of `size` bytes with guard bytes on both sides, all filled with
// a mark the list never holds.
class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 16;
    static constexpr char kMark = '\x5A';
    explicit GuardedBuffer(int size) : bytes_(static_cast<std::size_t>(size) + 2 * kGuard, kMark), size_(size) {}
    char *data() { return bytes_.data() + kGuard; }
    int size() const { return size_; }
    // The bytes from `from` on (the guards included) are all still the mark.
    bool UntouchedFrom(std::size_t from) const {
        for (std::size_t i = kGuard + from; i < bytes_.size(); ++i)
            if (bytes_[i] != kMark) return false;
        for (std::size_t i = 0; i < kGuard; ++i)
            if (bytes_[i] != kMark) return false;
        return true;
    }

private:
    std::vector<char> bytes_;
    int size_;
};

void Find(recording::Recording &r, const cases::PrinterListCase &c) {
    r->ListQueueNames(c.queues);
    r->ListUsb(c.usbPaths);
    r->ListSerialPorts(c.serialPorts);
    r->ListParallelPorts(c.parallelPorts);
}

// The whole list as the export gives it: asks for the size, then reads.
std::string Listed() {
    const int needed = uniListPrinters(nullptr, 0);
    if (needed < 1) return "(result " + std::to_string(needed) + ")";
    std::vector<char> buffer(static_cast<std::size_t>(needed));
    const int again = uniListPrinters(buffer.data(), needed);
    if (again != needed) return "(second result " + std::to_string(again) + ")";
    if (std::strlen(buffer.data()) + 1 != static_cast<std::size_t>(needed)) return "(length differs from the result)";
    return buffer.data();
}

}  // namespace

TEST(PrinterList, EveryCaseGivesItsText) {
    for (const cases::PrinterListCase &c : cases::PrinterLists()) {
        recording::Recording r;
        Find(r, c);
        EXPECT_EQ(Listed(), c.text) << c.what;
        EXPECT_EQ(r->OpenDevices(), 0) << c.what;  // listing opens nothing
    }
}

TEST(PrinterList, UsbListingsOfTheOpens) {
    for (const cases::UsbListing &listing : cases::UsbListings()) {
        recording::Recording r;
        std::vector<std::string> paths;
        for (const cases::UsbDevice &d : listing.listed) paths.push_back(cases::UsbPath(d));
        r->ListUsb(paths);
        EXPECT_EQ(Listed(), listing.printerList) << listing.name;
    }
}

// Each size around the one needed: the whole list at that size and above,
// else an empty string; never a byte past the size.
TEST(PrinterList, BufferSizes) {
    const cases::PrinterListCase &c = cases::PrinterLists()[1];
    recording::Recording r;
    Find(r, c);
    const int needed = static_cast<int>(c.text.size()) + 1;
    for (int size : {needed + 8, needed, needed - 1, 2, 1}) {
        SCOPED_TRACE(size);
        GuardedBuffer buffer(size);
        EXPECT_EQ(uniListPrinters(buffer.data(), size), needed);
        if (size >= needed) {
            EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(needed)), c.text + '\0');
            EXPECT_TRUE(buffer.UntouchedFrom(static_cast<std::size_t>(needed)));
        } else {
            EXPECT_EQ(buffer.data()[0], '\0');
            EXPECT_TRUE(buffer.UntouchedFrom(1));
        }
    }
    // A size of 0 writes nothing at all, with or without a buffer.
    GuardedBuffer none(0);
    EXPECT_EQ(uniListPrinters(none.data(), 0), needed);
    EXPECT_TRUE(none.UntouchedFrom(0));
    EXPECT_EQ(uniListPrinters(nullptr, 0), needed);
}

TEST(PrinterList, EmptyListNeedsOneByte) {
    recording::Recording r;
    GuardedBuffer buffer(1);
    EXPECT_EQ(uniListPrinters(buffer.data(), 1), 1);
    EXPECT_EQ(buffer.data()[0], '\0');
    EXPECT_TRUE(buffer.UntouchedFrom(1));
    EXPECT_EQ(uniListPrinters(nullptr, 0), 1);
}

// Refused arguments: nothing is looked up, nothing written.
TEST(PrinterList, RefusedArguments) {
    recording::Recording r;
    Find(r, cases::PrinterLists()[1]);
    GuardedBuffer buffer(64);
    for (int size : {-1, -64, INT_MIN}) EXPECT_EQ(uniListPrinters(buffer.data(), size), VELMORA_ERR_ARGUMENT) << size;
    EXPECT_TRUE(buffer.UntouchedFrom(0));
    for (int size : {1, 64, INT_MAX}) EXPECT_EQ(uniListPrinters(nullptr, size), VELMORA_ERR_ARGUMENT) << size;
    EXPECT_EQ(uniListPrinters(nullptr, -1), VELMORA_ERR_ARGUMENT);
    EXPECT_TRUE(r->Calls().empty());
}

// A listing that cannot start leaves its kind out; the rest is listed.
TEST(PrinterList, ListingsThatCannotStart) {
    const cases::PrinterListCase &c = cases::PrinterLists()[1];
    {
        recording::Recording r;
        Find(r, c);
        r->FailQueueListing();
        r->FailUsbListing();
        EXPECT_EQ(Listed(), "serial\tCOM1\nserial\tCOM3\nparallel\tLPT1\n");
    }
    {
        recording::Recording r;
        Find(r, c);
        r->FailPortListing();
        EXPECT_EQ(Listed(), "queue\tFront desk\nqueue\tKitchen\nusb\t0\t0483\t5720\nusb\t1\t1FC9\t2016\n");
    }
}

// Every call looks afresh: what changed between two calls shows.
TEST(PrinterList, EachCallLooksAfresh) {
    recording::Recording r;
    EXPECT_EQ(Listed(), "");
    r->ListSerialPorts({"COM4"});
    EXPECT_EQ(Listed(), "serial\tCOM4\n");
    r->ListQueueNames({"Q"});
    const std::size_t before = r->Calls().size();
    EXPECT_EQ(uniListPrinters(nullptr, 0), static_cast<int>(std::strlen("queue\tQ\nserial\tCOM4\n")) + 1);
    EXPECT_EQ(std::vector<std::string>(r->Calls().begin() + static_cast<long>(before), r->Calls().end()),
              (std::vector<std::string>{"list queues", "list usb", "list serial", "list parallel"}));
}
