// What the printer list finds on a POSIX system: the serial and parallel
// ports of made-up sysfs and /dev trees, and the queues of a print server
// that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device.h"
#include "posix_test_util.h"

using testutil::FakeSystem;
using velmora::posix::ListPortsIn;
using velmora::posix::ListQueuesOfServer;
using velmora::transport::PortKind;

namespace {

std::vector<std::string> Ports(const FakeSystem &system, PortKind kind, int expectResult = 1) {
    std::vector<std::string> names = {"left from before"};
    EXPECT_EQ(ListPortsIn(system.sys().c_str(), system.dev().c_str(), kind, names), expectResult);
    return names;
}

}  // namespace

// Serial ports: COM-style ports with a UART behind them, then USB serial
// adapters, then USB modems, each kind by number; every listed path is a
// character device.
TEST(PortListing, SerialPortsPresent) {
    FakeSystem system;
    if (!system.AddPort("tty", "ttyS1", "4")) GTEST_SKIP() << "this process may not make device nodes";
    ASSERT_TRUE(system.AddPort("tty", "ttyS0", "4"));
    ASSERT_TRUE(system.AddPort("tty", "ttyS2", "0"));         // a reserved slot, no port behind it
    ASSERT_TRUE(system.AddPort("tty", "ttyS3"));              // no type at all
    ASSERT_TRUE(system.AddPort("tty", "ttyS4", "4", false));  // no node
    ASSERT_TRUE(system.AddPort("tty", "ttyUSB10"));
    ASSERT_TRUE(system.AddPort("tty", "ttyUSB2"));
    ASSERT_TRUE(system.AddPort("tty", "ttyUSB3", nullptr, false, true));  // node is a plain file
    ASSERT_TRUE(system.AddPort("tty", "ttyACM0"));
    for (const char *other : {"tty0", "tty1", "console", "ptmx", "ttyS01", "ttyUSB", "ttyACMx", "ttyAMA0"})
        ASSERT_TRUE(system.AddPort("tty", other, "4"));
    ASSERT_TRUE(system.AddPort("printer", "lp0"));  // a parallel port is no serial one
    const std::string dev = system.dev();
    EXPECT_EQ(Ports(system, PortKind::Serial),
              (std::vector<std::string>{dev + "/ttyS0", dev + "/ttyS1", dev + "/ttyUSB2", dev + "/ttyUSB10",
                                        dev + "/ttyACM0"}));
}

TEST(PortListing, ParallelPortsPresent) {
    FakeSystem system;
    if (!system.AddPort("printer", "lp10")) GTEST_SKIP() << "this process may not make device nodes";
    ASSERT_TRUE(system.AddPort("printer", "lp0"));
    ASSERT_TRUE(system.AddPort("printer", "lp1", nullptr, false));  // no node
    ASSERT_TRUE(system.AddPort("printer", "lp01"));
    ASSERT_TRUE(system.AddPort("tty", "ttyS0", "4"));
    system.AddPrinter(0, "0483", "5720");  // a USB printer (usb/lp0) is listed as one
    const std::string dev = system.dev();
    EXPECT_EQ(Ports(system, PortKind::Parallel), (std::vector<std::string>{dev + "/lp0", dev + "/lp10"}));
}

// Without the class (no driver of it loaded) there is no port; a class
// that cannot be read is a listing that cannot start.
TEST(PortListing, MissingAndUnreadableClasses) {
    FakeSystem system;
    EXPECT_TRUE(Ports(system, PortKind::Serial).empty());
    EXPECT_TRUE(Ports(system, PortKind::Parallel).empty());
    ASSERT_TRUE(testutil::WriteFile(system.sys() + "/class/tty", ""));
    ASSERT_TRUE(testutil::WriteFile(system.sys() + "/class/printer", ""));
    EXPECT_TRUE(Ports(system, PortKind::Serial, 0).empty());
    EXPECT_TRUE(Ports(system, PortKind::Parallel, 0).empty());
}

// A print server that is not there: no queues, not a failure, and no
// waiting (the bound only proves the call does not hang).
TEST(QueueListing, NoServerNoQueues) {
    testutil::UnreachablePrintServer server;
    ASSERT_TRUE(server.ok());
    const int before = testutil::OpenDescriptors();
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> names = {"left from before"};
        const long long start = testutil::NowMs();
        EXPECT_EQ(ListQueuesOfServer(names), 1);
        EXPECT_LT(testutil::NowMs() - start, 20000);
        EXPECT_TRUE(names.empty());
    }
    EXPECT_EQ(testutil::OpenDescriptors(), before);
}
