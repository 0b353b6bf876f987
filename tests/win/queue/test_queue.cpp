// Print queues end to end under Wine: the test adds a queue of its own to
// the prefix's spooler (datatype RAW, a port of this build's own: LPT7:
// for the 64-bit build, LPT8: for the 32-bit one), has the spooler pipe
// each job of that port to `cat >>FILE` (FILE in the build tree, so jobs
// accumulate in order), prints several jobs through one handle of the real
// DLL and reads the file.  The queue and the port's setting are removed at
// the end, also when a test fails.  The spooler's printers are seen by
// every process of the prefix, so this program holds the printer lock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../../cases/queue.h"
#include "../rig.h"

#include <winspool.h>

namespace {

using rig::Bytes;

const std::string kQueue = std::string("Velmora Queue ") + VELMORA_ARCH_NAME;
const std::string kPort = VELMORA_QUEUE_PORT;  // "LPT7:" or "LPT8:"
char kDriver[] = "Velmora Raw";
const char kSpoolerKey[] = "Software\\Wine\\Printing\\Spooler";
constexpr auto kJobBound = std::chrono::seconds(60);  // for the spooler to deliver a job

void RemoveQueue() {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char *>(kQueue.c_str()), &printer, &all)) {
        DeletePrinter(printer);
        ClosePrinter(printer);
    }
}

// Sets the queue's attributes (SetPrinter level 2): true when the spooler
// took them.
bool SetQueueAttributes(DWORD attributes) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<char *>(kQueue.c_str()), &printer, &all)) return false;
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed + sizeof(PRINTER_INFO_2A));
    bool ok = GetPrinterA(printer, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed) != FALSE;
    if (ok) {
        auto *info = reinterpret_cast<PRINTER_INFO_2A *>(buffer.data());
        info->Attributes = attributes;
        ok = SetPrinterA(printer, 2, buffer.data(), 0) != FALSE;
    }
    ClosePrinter(printer);
    return ok;
}

class Spooler : public ::testing::Environment {
public:
    static Spooler *the;
    std::string outUnix = VELMORA_QUEUE_OUT;
    std::string out = rig::WinPath(VELMORA_QUEUE_OUT);
    std::string failure;

    void SetUp() override {
        rig::Truncate(out);
        const std::string command = "|cat >>" + outUnix;
        if (RegSetKeyValueA(HKEY_CURRENT_USER, kSpoolerKey, kPort.c_str(), REG_SZ, command.c_str(),
                            static_cast<DWORD>(command.size() + 1)) != ERROR_SUCCESS) {
            failure = "cannot set the spooler's port setting";
            return;
        }
        char path[] = "wineps.drv";
        DRIVER_INFO_3A driver = {};
        driver.cVersion = 3;
        driver.pName = kDriver;
        driver.pDriverPath = path;
        driver.pDataFile = path;
        driver.pConfigFile = path;
        AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));  // may be there from the other build
        RemoveQueue();                                                     // left by a run that was killed
        char port[8], processor[] = "WinPrint", datatype[] = "RAW";
        std::snprintf(port, sizeof port, "%s", kPort.c_str());
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char *>(kQueue.c_str());
        info.pPortName = port;
        info.pDriverName = kDriver;
        info.pPrintProcessor = processor;
        info.pDatatype = datatype;
        info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (printer == nullptr) {
            failure = "AddPrinter failed: " + std::to_string(GetLastError());
            return;
        }
        ClosePrinter(printer);
    }

    void TearDown() override {
        RemoveQueue();
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSpoolerKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, kPort.c_str());
            RegCloseKey(key);
        }
    }
};

Spooler *Spooler::the = nullptr;
const auto *const kRegistered = ::testing::AddGlobalTestEnvironment(Spooler::the = new Spooler);

class Queue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Spooler::the->failure.empty()) << Spooler::the->failure; }
};

// Waits (bounded) until the file holds exactly `want`; what it held.
Bytes WaitForFile(const std::string &file, const Bytes &want) {
    const auto deadline = std::chrono::steady_clock::now() + kJobBound;
    Bytes got;
    while (std::chrono::steady_clock::now() < deadline) {
        got = rig::ReadFileBytes(file);
        if (got == want) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return got;
}

}  // namespace

TEST_F(Queue, SeveralJobsThroughOneHandle) {
    const std::string &out = Spooler::the->out;
    rig::Truncate(out);
    const int h = uniOpenPrinterQueue(kQueue.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniEndPrintJob(h), 0);  // nothing written yet
    const auto &jobs = cases::QueueJobs();
    Bytes expected;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        for (const cases::QueueCall &c : jobs[j]) EXPECT_EQ(c.call(h), c.result) << c.what;
        if (j + 1 < jobs.size()) {
            EXPECT_EQ(uniEndPrintJob(h), 1) << "job " << j + 1;
            EXPECT_EQ(uniEndPrintJob(h), 0) << "job " << j + 1 << " ended twice";
        } else {
            EXPECT_EQ(uniClose(h), 1);  // ends the last job
        }
        const Bytes job = cases::JobBytes(jobs[j]);
        expected.insert(expected.end(), job.begin(), job.end());
        EXPECT_EQ(WaitForFile(out, expected), expected) << "after job " << j + 1;
    }
    EXPECT_EQ(uniEndPrintJob(h), VELMORA_ERR_NOT_CONNECTED);  // closed
    EXPECT_EQ(uniWrite(h, "x", 1), VELMORA_ERR_NOT_CONNECTED);
}

TEST_F(Queue, NamesNoQueueHasAndUnknownQueues) {
    for (const cases::QueueName &c : cases::QueueNames())
        EXPECT_EQ(uniOpenPrinterQueue(c.Pointer()), c.refused ? VELMORA_ERR_ARGUMENT : VELMORA_ERR_NOT_CONNECTED)
            << c.what;
    EXPECT_EQ(uniOpenPrinterQueue("Velmora No Such Queue"), VELMORA_ERR_NOT_CONNECTED);
}

// A port's handle is no queue: uniEndPrintJob refuses it and leaves it open.
TEST_F(Queue, EndJobOnAPortHandle) {
    rig::Lpt lpt;
    const int h = uniOpenLpt(lpt.name.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(uniEndPrintJob(h), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(PrintWithLF(h), 1);
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(lpt.Received(), rig::B({0x0A}));
    EXPECT_EQ(uniEndPrintJob(-1), VELMORA_ERR_NOT_CONNECTED);
}

// A queue set to work offline is not opened.  (This Wine keeps no status
// a test could set: SetPrinter ignores the status field and the pause
// command, so "offline" and "paused" statuses are not tried here.)
TEST_F(Queue, OfflineQueueIsNotOpened) {
    ASSERT_TRUE(SetQueueAttributes(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_WORK_OFFLINE));
    const int refused = uniOpenPrinterQueue(kQueue.c_str());
    EXPECT_EQ(refused, VELMORA_ERR_NOT_CONNECTED);
    if (refused >= 0) uniClose(refused);
    ASSERT_TRUE(SetQueueAttributes(PRINTER_ATTRIBUTE_LOCAL));
    const int h = uniOpenPrinterQueue(kQueue.c_str());
    EXPECT_GE(h, 0);
    EXPECT_EQ(uniClose(h), 1);
}
