// TCP printers on loopback: connected, refused, silent within the bound,
// a slow reader, a peer that resets, bounded reads and stale input.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <string>
#include <thread>
#include <vector>

#include "device.h"
#include "posix_test_util.h"
#include "velmora.h"

using velmora::transport::Close;
using velmora::transport::ConnectTcp;
using velmora::transport::DiscardInput;
using velmora::transport::Read;
using velmora::transport::Write;

namespace {

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

using testutil::Listener;

// A connected pair: the library's handle and the peer's socket.
struct Connection {
    Listener listener;
    int handle = -100, peer = -1;
    explicit Connection(int receiveBuffer = 0) : listener(8, receiveBuffer) {
        if (!listener.ok()) return;
        handle = ConnectTcp(kLoopback, listener.port(), 2000);
        if (handle >= 0) peer = listener.Accept();
    }
    ~Connection() {
        if (handle >= 0) Close(handle);
        if (peer >= 0) close(peer);
    }
    bool ok() const { return handle >= 0 && peer >= 0; }
};

}  // namespace

TEST(Tcp, StartNetworkNeedsNothing) {
    EXPECT_EQ(velmora::transport::StartNetwork(), 1);
    EXPECT_EQ(velmora::transport::StartNetwork(), 1);
}

TEST(Tcp, ConnectedBytesGoBothWays) {
    Connection c;
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(Write(c.handle, "\x1b@hello\n", 8), 1);
    EXPECT_EQ(testutil::ReadFor(c.peer, 8, 2000), "\x1b@hello\n");
    ASSERT_EQ(write(c.peer, "\x12", 1), 1);
    char byte = 0;
    EXPECT_EQ(Read(c.handle, &byte, 1, 2000), 1);
    EXPECT_EQ(byte, 0x12);
    // The handle is a blocking, close-on-exec descriptor.
    EXPECT_EQ(fcntl(c.handle, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(fcntl(c.handle, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST(Tcp, RefusedConnectionFailsAtOnce) {
    std::uint16_t port;
    {
        Listener gone;
        ASSERT_TRUE(gone.ok());
        port = gone.port();
    }  // nothing listens there now
    const int before = testutil::OpenDescriptors();
    const long long start = testutil::NowMs();
    EXPECT_EQ(ConnectTcp(kLoopback, port, 5000), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_LT(testutil::NowMs() - start, 4000);
    EXPECT_EQ(testutil::OpenDescriptors(), before);
}

// A listener whose queue is full drops further connection requests, so a
// connect there gets no answer: it must end at its bound.
TEST(Tcp, SilentPeerEndsTheConnectAtItsBound) {
    Listener full(0);
    ASSERT_TRUE(full.ok());
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = kLoopback;
        address.sin_port = htons(full.port());
        connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers.push_back(s);
        usleep(20000);
    }
    const int before = testutil::OpenDescriptors();
    const int bound = 300;
    const long long start = testutil::NowMs();
    EXPECT_EQ(ConnectTcp(kLoopback, full.port(), bound), VELMORA_ERR_NOT_CONNECTED);
    const long long took = testutil::NowMs() - start;
    EXPECT_GE(took, bound - 10);
    EXPECT_LT(took, bound + 2000);
    EXPECT_EQ(testutil::OpenDescriptors(), before);
    for (int s : fillers) close(s);
}

TEST(Tcp, SlowReaderGetsEveryByte) {
    Connection c(32768);
    ASSERT_TRUE(c.ok());
    const int small = 16384;
    ASSERT_EQ(setsockopt(c.handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    std::string data(8 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i ^ (i >> 9));
    std::string got;
    std::thread slow([&] {
        const long long deadline = testutil::NowMs() + 20000;
        while (got.size() < data.size() && testutil::NowMs() < deadline) {
            pollfd p = {c.peer, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];  // a little at a time
            const ssize_t n = recv(c.peer, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
            usleep(100);
        }
        if (got.size() < data.size()) shutdown(c.peer, SHUT_RDWR);  // gave up: the writer must not wait on
    });
    EXPECT_EQ(Write(c.handle, data.data(), data.size()), 1);
    slow.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
}

TEST(Tcp, ResetByPeerFailsTheWriteWithoutSignal) {
    ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);  // the signal would end this process
    Connection c;
    ASSERT_TRUE(c.ok());
    const linger reset = {1, 0};
    ASSERT_EQ(setsockopt(c.peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    close(c.peer);  // the peer answers everything from now on with a reset
    c.peer = -1;
    usleep(20000);
    const std::string data(1 << 20, 'x');
    EXPECT_EQ(Write(c.handle, data.data(), data.size()), -1);
    EXPECT_EQ(Write(c.handle, data.data(), data.size()), -1);  // and again, on a socket already known dead
    sigset_t pending;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Tcp, ReadWaitsNoLongerThanItsBound) {
    Connection c;
    ASSERT_TRUE(c.ok());
    char byte;
    const long long start = testutil::NowMs();
    EXPECT_EQ(Read(c.handle, &byte, 1, 150), 0);
    const long long took = testutil::NowMs() - start;
    EXPECT_GE(took, 140);
    EXPECT_LT(took, 3000);
    close(c.peer);  // the peer has gone: the end is no failure, and comes at once
    c.peer = -1;
    EXPECT_EQ(Read(c.handle, &byte, 1, 5000), 0);
    EXPECT_LT(testutil::NowMs() - start, 4000);
}

TEST(Tcp, DiscardInputDropsWhatIsWaitingWithoutBlocking) {
    Connection c;
    ASSERT_TRUE(c.ok());
    DiscardInput(c.handle);  // nothing waiting: returns at once
    const std::string stale(100000, 's');
    ASSERT_EQ(send(c.peer, stale.data(), stale.size(), 0), static_cast<ssize_t>(stale.size()));
    pollfd p = {c.handle, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    usleep(20000);
    DiscardInput(c.handle);
    char buffer[16];
    EXPECT_EQ(Read(c.handle, buffer, sizeof buffer, 100), 0);
    ASSERT_EQ(send(c.peer, "N", 1, 0), 1);
    ASSERT_EQ(Read(c.handle, buffer, sizeof buffer, 2000), 1);
    EXPECT_EQ(buffer[0], 'N');
    EXPECT_EQ(fcntl(c.handle, F_GETFL) & O_NONBLOCK, 0);  // still blocking
}
