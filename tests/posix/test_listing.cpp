// What the printer list finds on a POSIX system: the serial and parallel
// ports of made-up sysfs and /dev trees, and the queues of a print server
// that is not there.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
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

namespace {

// One IPP attribute: value tag, name, value.
std::string Attribute(int tag, const std::string &name, const std::string &value) {
    std::string a(1, static_cast<char>(tag));
    a += static_cast<char>(name.size() >> 8);
    a += static_cast<char>(name.size() & 0xFF);
    a += name;
    a += static_cast<char>(value.size() >> 8);
    a += static_cast<char>(value.size() & 0xFF);
    return a + value;
}

// The answer of a print server to CUPS-Get-Printers: successful, with one
// printer group per queue name.
std::string PrintersAnswer(const std::vector<std::string> &queues) {
    std::string body("\x02\x00\x00\x00\x00\x00\x00\x01", 8);  // IPP 2.0, successful-ok, request 1
    body += '\x01';                                           // operation attributes
    body += Attribute(0x47, "attributes-charset", "utf-8");
    body += Attribute(0x48, "attributes-natural-language", "en");
    body += Attribute(0x42, "printer-name", "not a printer's");  // a name outside a printer group
    for (const std::string &queue : queues) {
        body += '\x04';  // printer attributes
        body += Attribute(0x45, "printer-uri-supported", "ipp://localhost/printers/x");
        body += Attribute(0x42, "printer-name", queue);
    }
    body += '\x03';  // end of attributes
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// A print server on loopback that takes one request and gives `answer`
// (nothing at all when it is empty: the connection stays open, silent,
// until the object goes).  What the request held is kept.
class FakePrintServer {
public:
    explicit FakePrintServer(std::string answer) : answer_(std::move(answer)) {
        if (!listener_.ok()) return;
        testutil::UsePrintServer(testutil::LoopbackServer(listener_.port()));
        ok_ = true;
        serving_ = std::thread([this] { Serve(); });
    }
    ~FakePrintServer() {
        if (serving_.joinable()) serving_.join();
    }
    bool ok() const { return ok_; }
    std::string Request() {
        if (serving_.joinable()) serving_.join();
        return request_;
    }

private:
    void Serve() {
        const int peer = listener_.Accept(10000);
        if (peer < 0) return;
        // The headers, then a body of the length they give (or chunks up
        // to the last, empty one), each read bounded in time.
        std::size_t headersEnd = std::string::npos;
        bool continued = false;
        for (int reads = 0; reads < 1000; ++reads) {
            headersEnd = request_.find("\r\n\r\n");
            if (headersEnd != std::string::npos && !continued && request_.find("100-continue") < headersEnd) {
                const char go[] = "HTTP/1.1 100 Continue\r\n\r\n";
                if (write(peer, go, sizeof go - 1) < 0) break;
                continued = true;
            }
            if (headersEnd != std::string::npos && BodyComplete(headersEnd + 4)) break;
            const std::string more = testutil::ReadFor(peer, 1, 10000);
            if (more.empty()) break;
            request_ += more;
        }
        if (answer_.empty()) {
            testutil::ReadFor(peer, 1, 30000);  // until the client gives up and closes
        } else if (write(peer, answer_.data(), answer_.size()) < 0) {
            request_ += "(answer not sent)";
        }
        close(peer);
    }
    bool BodyComplete(std::size_t bodyStart) const {
        const std::size_t field = request_.find("Content-Length: ");
        if (field != std::string::npos && field < bodyStart)
            return request_.size() - bodyStart >= std::stoul(request_.substr(field + 16));
        return request_.size() >= bodyStart + 5 && request_.compare(request_.size() - 5, 5, "0\r\n\r\n") == 0;
    }

    std::string answer_, request_;
    testutil::Listener listener_{4};
    bool ok_ = false;
    std::thread serving_;
};

}  // namespace

// The queues are the printer names of the server's answer, in its order;
// what is outside a printer's group is no queue.
TEST(QueueListing, TheServersPrinters) {
    FakePrintServer server(PrintersAnswer({"Kitchen", "Front desk", "Tab\tbed"}));
    ASSERT_TRUE(server.ok());
    std::vector<std::string> names;
    EXPECT_EQ(ListQueuesOfServer(names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Kitchen", "Front desk", "Tab\tbed"}));
    const std::string request = server.Request();
    EXPECT_EQ(request.rfind("POST / HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find(std::string("\x40\x02", 2)), std::string::npos) << "no CUPS-Get-Printers operation";
}

// A server that takes the request and never answers: no queues, and the
// call ends (the bound only proves it does not hang).
TEST(QueueListing, ASilentServerGivesNoQueues) {
    FakePrintServer server("");
    ASSERT_TRUE(server.ok());
    std::vector<std::string> names = {"left from before"};
    const long long start = testutil::NowMs();
    EXPECT_EQ(ListQueuesOfServer(names), 1);
    EXPECT_LT(testutil::NowMs() - start, 60000);
    EXPECT_TRUE(names.empty());
}
