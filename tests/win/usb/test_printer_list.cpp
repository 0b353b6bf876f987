// The printer list through the real DLL under Wine: a print queue the test
// adds to the spooler, and the COM and LPT ports of the rig.  The USB lines
// are checked with the USB listings (test_usb.cpp).  Runs with the USB
// tests: every printer list enumerates the USB printers of the prefix.
#include "../rig.h"  // windows.h first: winspool.h builds on it

#include <gtest/gtest.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The whole list: the size first, then the text.
std::string PrinterList() {
    const int needed = uniListPrinters(nullptr, 0);
    if (needed < 1) return "(result " + std::to_string(needed) + ")";
    std::string text(static_cast<std::size_t>(needed), 'x');
    const int again = uniListPrinters(&text[0], needed);
    if (again != needed) return "(second result " + std::to_string(again) + ")";
    text.resize(static_cast<std::size_t>(needed) - 1);
    return text;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A RAW print queue of this build on a port of its own, for the lifetime
// of the object; the queue and its driver are removed afterwards.
class TestQueue {
public:
    TestQueue()
        : name_(std::string("Velmora list ") + VELMORA_ARCH_NAME),
          driver_(std::string("Velmora list driver ") + VELMORA_ARCH_NAME),
          port_(std::string(VELMORA_PORT_BASE == 10 ? "LPT9:" : "LPT10:")) {
        Remove();
        DRIVER_INFO_3A driver = {};
        driver.cVersion = 3;
        driver.pName = &driver_[0];
        char wineps[] = "wineps.drv";
        driver.pDriverPath = driver.pDataFile = driver.pConfigFile = wineps;
        if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE *>(&driver))) return;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = &name_[0];
        info.pPortName = &port_[0];
        info.pDriverName = &driver_[0];
        char processor[] = "WinPrint", raw[] = "RAW";
        info.pPrintProcessor = processor;
        info.pDatatype = raw;
        info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE *>(&info));
        ok_ = printer != nullptr;
        if (printer != nullptr) ClosePrinter(printer);
    }
    ~TestQueue() { Remove(); }
    bool Ok() const { return ok_; }
    const std::string &Name() const { return name_; }
    // Whether the spooler still has the queue.
    bool Exists() {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(&name_[0], &printer, nullptr)) return false;
        ClosePrinter(printer);
        return true;
    }

private:
    void Remove() {
        PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE printer = nullptr;
        if (OpenPrinterA(&name_[0], &printer, &all)) {
            DeletePrinter(printer);
            ClosePrinter(printer);
        }
        DeletePrinterDriverA(nullptr, nullptr, &driver_[0]);
    }
    std::string name_, driver_, port_;
    bool ok_ = false;
};

}  // namespace

TEST(PrinterList, AnAddedQueueIsListedUntilItIsRemoved) {
    std::string name;
    {
        TestQueue queue;
        ASSERT_TRUE(queue.Ok()) << "could not add a print queue";
        name = queue.Name();
        EXPECT_TRUE(Has(Lines(PrinterList()), "queue\t" + name)) << PrinterList();
    }
    EXPECT_FALSE(Has(Lines(PrinterList()), "queue\t" + name));
}

// The rig's ports of this build (and LPT1, LPT2, which every build has)
// are listed by the names the opens take, each kind in number order.
TEST(PrinterList, TheRigsPortsAreListed) {
    const std::string text = PrinterList();
    SCOPED_TRACE(text);
    const std::vector<std::string> lines = Lines(text);
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(Has(lines, "serial\tCOM" + std::to_string(VELMORA_PORT_BASE + k)));
    for (int k = 1; k <= 8; ++k) EXPECT_TRUE(Has(lines, "parallel\tLPT" + std::to_string(VELMORA_PORT_BASE + k)));
    EXPECT_TRUE(Has(lines, "parallel\tLPT1"));
    EXPECT_TRUE(Has(lines, "parallel\tLPT2"));
    // Kinds in their order, ports by number.
    const char *kinds[] = {"queue\t", "usb\t", "serial\t", "parallel\t"};
    int kind = 0, lastNumber = 0;
    for (const std::string &line : lines) {
        SCOPED_TRACE(line);
        while (kind < 4 && line.rfind(kinds[kind], 0) != 0) ++kind, lastNumber = 0;
        ASSERT_LT(kind, 4) << "a line out of order or of no kind";
        if (kind < 2) continue;
        const std::string name = line.substr(std::strlen(kinds[kind]));
        ASSERT_EQ(name.substr(0, 3), kind == 2 ? "COM" : "LPT");
        const int number = std::stoi(name.substr(3));
        EXPECT_GT(number, lastNumber);
        lastNumber = number;
    }
}

// What a caller with a buffer too small gets: the size, an empty string,
// and not a byte past the buffer.
TEST(PrinterList, ABufferTooSmall) {
    const int needed = uniListPrinters(nullptr, 0);
    ASSERT_GT(needed, 1);
    std::string buffer(static_cast<std::size_t>(needed) + 8, 'x');
    EXPECT_EQ(uniListPrinters(&buffer[0], needed - 1), needed);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer.find_first_not_of('x', 1), std::string::npos);
    EXPECT_EQ(uniListPrinters(&buffer[0], -1), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniListPrinters(nullptr, 1), VELMORA_ERR_ARGUMENT);
}
